#include "SkinRenderer.h"

#include <cstring>

namespace skin_renderer_detail
{
    using namespace panel_layout;

    // Where the panel puts things on its design canvas.
    constexpr juce::Point<float> knobCentreOnCanvas = bigKnob.getCentre();
    const juce::Rectangle<float> selectorOnCanvas = barSelector.toRectangle().toFloat();
    constexpr float knobDisplaySize = (float) bigKnob.width;
    constexpr int switchFrameSize = bigButton.width;

    // Where the knob's centre lands inside the switch image, which the panel
    // draws over the knob; the switch's own centre may lie apart from it.
    constexpr juce::Point<float> knobCentreInSwitch = knobCentreOnCanvas - bigButton.getPosition().toFloat();

    // The rotary travel of the big knob, clockwise from 12 o'clock.
    constexpr float knobStartAngle = -0.75f * juce::MathConstants<float>::pi;
    constexpr float knobEndAngle = 0.75f * juce::MathConstants<float>::pi;
    constexpr int knobTickCount = 11;

    // Knob radii in design pixels. Everything that moves stays outside the
    // switch's square (half diagonal 227), because the switch covers the rest.
    constexpr float knobRimRadius = 309.0f;
    constexpr float knobChannelRadius = 303.0f;
    constexpr float knobTickRadius = 294.5f;
    constexpr float knobTickDotRadius = 3.0f;
    constexpr float knobArcRadius = 276.0f;
    constexpr float knobArcWidth = 18.0f;
    constexpr float knobCollarRadius = 256.0f;
    constexpr float knobFaceRadius = 240.0f;
    constexpr float indicatorInnerRadius = 245.0f;
    constexpr float indicatorOuterRadius = 251.5f;
    constexpr float knobWellRadius = 322.0f;

    // Switch radii in design pixels; the drop shadow must fade out inside the
    // square, or its edge would show against the knob face.
    constexpr float switchBezelRadius = 146.0f;
    constexpr float switchGrooveRadius = 139.0f;
    constexpr float switchRingRadius = 134.5f;
    constexpr float switchBodyRadius = 130.0f;
    constexpr float powerSymbolRadius = 42.0f;

    // The selector track and the pills of its buttons.
    constexpr float selectorPadding = 5.0f;
    constexpr float pillGap = 4.0f;

    namespace colours
    {
        const juce::Colour accent { 0xff3ad6c5 };
        const juce::Colour panelTop { 0xff1c1f24 };
        const juce::Colour panelBottom { 0xff101215 };
        const juce::Colour well { 0xff0c0d10 };
        const juce::Colour wellEdge { 0xff2a2e35 };
        const juce::Colour rimTop { 0xff3a3f47 };
        const juce::Colour rimBottom { 0xff141619 };
        const juce::Colour channel { 0xff0e1013 };
        const juce::Colour track { 0xff22262c };
        const juce::Colour tickDim { 0xff3a3f47 };
        const juce::Colour collarTop { 0xff32363d };
        const juce::Colour collarBottom { 0xff1a1c20 };
        const juce::Colour faceCentre { 0xff25292f };
        const juce::Colour faceEdge { 0xff191b1f };
        const juce::Colour faceBorder { 0xff111316 };
        const juce::Colour indicator { 0xfff2f4f5 };
        const juce::Colour bezelTop { 0xff41464e };
        const juce::Colour bezelBottom { 0xff15171a };
        const juce::Colour groove { 0xff0c0e10 };
        const juce::Colour ringOff { 0xff2a2e35 };
        const juce::Colour bodyTop { 0xff30343b };
        const juce::Colour bodyBottom { 0xff1d2024 };
        const juce::Colour iconOff { 0xff616772 };
        const juce::Colour textDim { 0xff959ca6 };
        const juce::Colour caption { 0xff7c838d };
        const juce::Colour textBright { 0xffe8eaed };
        const juce::Colour textOnAccent { 0xff0a1f1d };
        const juce::Colour trackFill { 0xff0b0c0f };
        const juce::Colour trackEdge { 0xff2a2e35 };
        const juce::Colour hoverFill { 0xff20242a };
        const juce::Colour hoverEdge { 0xff343941 };
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
    }

    juce::Image makeTransparentImage (int width, int height)
    {
        return { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    }

    juce::Font makeFont (float height, bool bold)
    {
        return { juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain };
    }

    // The bar buttons share out the selector's width plus their overlaps, so
    // that placed as the panel places them they span it exactly; the first
    // buttons take the pixels left over.
    constexpr int barButtonWidth (int index)
    {
        auto total = barSelector.width;

        for (auto overlap : barButtonOverlaps)
            total += overlap;

        return total / barButtonCount + (index < total % barButtonCount ? 1 : 0);
    }
}

using namespace skin_renderer_detail;

const std::array<SkinRenderer::BarButton, panel_layout::barButtonCount>& SkinRenderer::getBarButtons()
{
    static const std::array<BarButton, barButtonCount> buttons { {
        { "1/2", barButtonWidth (0) },
        { "1 Bar", barButtonWidth (1) },
        { "2 Bars", barButtonWidth (2) },
        { "4 Bars", barButtonWidth (3) },
        { "8 Bars", barButtonWidth (4) },
    } };

    return buttons;
}

int SkinRenderer::getBarButtonX (int index)
{
    jassert (juce::isPositiveAndBelow (index, barButtonCount));

    int x = 0;

    for (int i = 1; i <= index; ++i)
        x += getBarButtons()[(size_t) i - 1].width - barButtonOverlaps[(size_t) i];

    return x;
}

juce::Image SkinRenderer::renderBackground() const
{
    auto image = makeTransparentImage (designWidth, designHeight);
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient::vertical (colours::panelTop, 0.0f, colours::panelBottom, (float) designHeight));
    g.fillAll();

    g.setColour (colours::well);
    g.fillEllipse (circle (knobCentreOnCanvas, knobWellRadius));
    g.setColour (colours::wellEdge);
    g.drawEllipse (circle (knobCentreOnCanvas, knobWellRadius), 1.5f);

    drawSelectorTrack (g, selectorOnCanvas);
    drawKnobCaptions (g);
    drawTitle (g);

    return image;
}

juce::Image SkinRenderer::renderKnobStrip() const
{
    const auto scale = (float) knobFrameSize / knobDisplaySize;

    return renderStrip (bigKnobFrames, knobFrameSize, [scale] (juce::Graphics& g, float proportion)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
        drawKnobFrame (g, proportion);
    });
}

juce::Image SkinRenderer::renderSwitchStrip() const
{
    return renderStrip (bigButtonFrames, switchFrameSize, drawSwitchFrame);
}

juce::Image SkinRenderer::renderStrip (int frameCount, int frameSize,
                                       const std::function<void (juce::Graphics&, float)>& drawFrame)
{
    auto strip = makeTransparentImage (frameSize, frameSize * frameCount);
    const juce::Image::BitmapData stripData (strip, juce::Image::BitmapData::writeOnly);

    // Each frame is drawn at the origin of its own image: gradients drawn at an
    // offset into the strip would round differently from frame to frame, and
    // the parts meant to stand still would flicker by a level.
    for (int frame = 0; frame < frameCount; ++frame)
    {
        auto image = makeTransparentImage (frameSize, frameSize);

        {
            juce::Graphics g (image);
            drawFrame (g, (float) frame / (float) (frameCount - 1));
        }

        const juce::Image::BitmapData frameData (image, juce::Image::BitmapData::readOnly);
        const auto rowBytes = (size_t) frameSize * (size_t) frameData.pixelStride;

        for (int y = 0; y < frameSize; ++y)
            std::memcpy (stripData.getLinePointer (frame * frameSize + y), frameData.getLinePointer (y), rowBytes);
    }

    return strip;
}

juce::Image SkinRenderer::renderBarButton (int index, ButtonState state) const
{
    jassert (juce::isPositiveAndBelow (index, barButtonCount));

    const auto& button = getBarButtons()[(size_t) index];
    auto image = makeTransparentImage (button.width, barSelector.height);
    juce::Graphics g (image);
    g.setOrigin (-getBarButtonX (index), 0);

    const auto pill = getBarPill (index);
    const auto corner = pill.getHeight() * 0.5f;
    auto textColour = colours::textDim;

    if (state == ButtonState::hover)
    {
        g.setColour (colours::hoverFill);
        g.fillRoundedRectangle (pill, corner);
        g.setColour (colours::hoverEdge);
        g.drawRoundedRectangle (pill.reduced (0.5f), corner - 0.5f, 1.0f);
        textColour = colours::textBright;
    }
    else if (state == ButtonState::on)
    {
        g.setGradientFill (juce::ColourGradient::vertical (colours::accent.brighter (0.12f), pill.getY(),
                                                           colours::accent.darker (0.18f), pill.getBottom()));
        g.fillRoundedRectangle (pill, corner);
        textColour = colours::textOnAccent;
    }

    drawLabel (g, button.label, pill, 28.0f, true, textColour, 0.02f);
    return image;
}

void SkinRenderer::drawKnobFrame (juce::Graphics& g, float proportion)
{
    const auto centre = juce::Point<float> (knobDisplaySize, knobDisplaySize) * 0.5f;
    const auto valueAngle = knobStartAngle + proportion * (knobEndAngle - knobStartAngle);

    g.setGradientFill (juce::ColourGradient::vertical (colours::rimTop, centre.y - knobRimRadius,
                                                       colours::rimBottom, centre.y + knobRimRadius));
    g.fillEllipse (circle (centre, knobRimRadius));
    g.setColour (colours::channel);
    g.fillEllipse (circle (centre, knobChannelRadius));

    for (int tick = 0; tick < knobTickCount; ++tick)
    {
        const auto tickProportion = (float) tick / (float) (knobTickCount - 1);
        const auto angle = knobStartAngle + tickProportion * (knobEndAngle - knobStartAngle);
        const auto reached = tickProportion <= proportion + 1.0e-4f;
        g.setColour (reached ? colours::accent : colours::tickDim);
        g.fillEllipse (circle (centre.getPointOnCircumference (knobTickRadius, angle), knobTickDotRadius));
    }

    const juce::PathStrokeType arcStroke (knobArcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colours::track);
    g.strokePath (makeArc (centre, knobArcRadius, knobStartAngle, knobEndAngle), arcStroke);

    if (proportion > 0.0f)
    {
        const auto valueArc = makeArc (centre, knobArcRadius, knobStartAngle, valueAngle);
        g.setColour (colours::accent.withAlpha (0.10f));
        g.strokePath (valueArc, juce::PathStrokeType (knobArcWidth + 16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colours::accent.withAlpha (0.18f));
        g.strokePath (valueArc, juce::PathStrokeType (knobArcWidth + 8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colours::accent);
        g.strokePath (valueArc, arcStroke);
    }

    g.setGradientFill (juce::ColourGradient::vertical (colours::collarTop, centre.y - knobCollarRadius,
                                                       colours::collarBottom, centre.y + knobCollarRadius));
    g.fillEllipse (circle (centre, knobCollarRadius));

    drawKnobFace (g, centre);

    juce::Path indicator;
    indicator.startNewSubPath (centre.getPointOnCircumference (indicatorInnerRadius, valueAngle));
    indicator.lineTo (centre.getPointOnCircumference (indicatorOuterRadius, valueAngle));
    g.setColour (colours::indicator);
    g.strokePath (indicator, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SkinRenderer::drawSwitchFrame (juce::Graphics& g, float onAmount)
{
    const auto size = (float) switchFrameSize;
    const juce::Point<float> centre { size * 0.5f, size * 0.5f };

    // The editor marks the switch opaque, so every pixel of its square is
    // painted: the corners continue the knob face underneath.
    g.fillAll (colours::faceEdge);
    drawKnobFace (g, knobCentreInSwitch);

    juce::Path bezel;
    bezel.addEllipse (circle (centre, switchBezelRadius));
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 10, { 0, 3 }).drawForPath (g, bezel);
    g.setGradientFill (juce::ColourGradient::vertical (colours::bezelTop, centre.y - switchBezelRadius,
                                                       colours::bezelBottom, centre.y + switchBezelRadius));
    g.fillPath (bezel);

    g.setColour (colours::groove);
    g.fillEllipse (circle (centre, switchGrooveRadius));

    const auto ringArea = circle (centre, switchRingRadius);
    g.setColour (colours::accent.withAlpha (0.22f * onAmount));
    g.drawEllipse (ringArea, 9.0f);
    g.setColour (colours::ringOff.interpolatedWith (colours::accent, onAmount));
    g.drawEllipse (ringArea, 4.0f);

    g.setGradientFill (juce::ColourGradient::vertical (colours::bodyTop, centre.y - switchBodyRadius,
                                                       colours::bodyBottom, centre.y + switchBodyRadius));
    g.fillEllipse (circle (centre, switchBodyRadius));
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawEllipse (circle (centre, switchBodyRadius - 0.5f), 1.0f);

    const auto symbol = makePowerSymbol (centre, powerSymbolRadius);
    const auto strokeFor = [] (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    g.setColour (colours::accent.withAlpha (0.08f * onAmount));
    g.strokePath (symbol, strokeFor (34.0f));
    g.setColour (colours::accent.withAlpha (0.16f * onAmount));
    g.strokePath (symbol, strokeFor (22.0f));
    g.setColour (colours::iconOff.interpolatedWith (colours::accent, onAmount));
    g.strokePath (symbol, strokeFor (11.0f));
}

void SkinRenderer::drawKnobFace (juce::Graphics& g, juce::Point<float> knobCentre)
{
    g.setGradientFill (juce::ColourGradient (colours::faceCentre, knobCentre,
                                             colours::faceEdge, knobCentre.translated (knobFaceRadius, 0.0f), true));
    g.fillEllipse (circle (knobCentre, knobFaceRadius));
    g.setColour (colours::faceBorder);
    g.drawEllipse (circle (knobCentre, knobFaceRadius - 1.0f), 2.0f);
}

void SkinRenderer::drawSelectorTrack (juce::Graphics& g, juce::Rectangle<float> track)
{
    const auto corner = track.getHeight() * 0.5f;
    g.setColour (colours::trackFill);
    g.fillRoundedRectangle (track, corner);
    g.setColour (colours::trackEdge);
    g.drawRoundedRectangle (track.reduced (0.5f), corner - 0.5f, 1.0f);

    const auto caption = juce::Rectangle<float> (0.0f, track.getY(), track.getX() - 18.0f, track.getHeight());
    drawLabel (g, "LOOP", caption.withTrimmedLeft (caption.getWidth() - 100.0f), 22.0f, true, colours::caption, 0.14f);
}

void SkinRenderer::drawKnobCaptions (juce::Graphics& g)
{
    constexpr float captionRadius = 352.0f;
    const juce::Rectangle<float> captionBox { 0.0f, 0.0f, 100.0f, 32.0f };

    const auto dry = knobCentreOnCanvas.getPointOnCircumference (captionRadius, knobStartAngle);
    const auto wet = knobCentreOnCanvas.getPointOnCircumference (captionRadius, knobEndAngle);
    drawLabel (g, "DRY", captionBox.withCentre (dry), 22.0f, true, colours::caption, 0.14f);
    drawLabel (g, "WET", captionBox.withCentre (wet), 22.0f, true, colours::caption, 0.14f);
}

void SkinRenderer::drawTitle (juce::Graphics& g)
{
    constexpr float titleHeight = 40.0f;
    constexpr float titleTop = 784.0f;
    const juce::String maker ("Quillon ");
    const juce::String product ("Tardigo");

    const auto makerFont = makeFont (titleHeight, false);
    const auto productFont = makeFont (titleHeight, true);
    const auto makerWidth = makerFont.getStringWidthFloat (maker);
    const auto productWidth = productFont.getStringWidthFloat (product);
    const auto left = knobCentreOnCanvas.x - (makerWidth + productWidth) * 0.5f;

    g.setColour (colours::textDim);
    g.setFont (makerFont);
    g.drawText (maker, juce::Rectangle<float> (left, titleTop, makerWidth + 1.0f, titleHeight * 1.3f),
                juce::Justification::centredLeft, false);

    g.setColour (colours::textBright);
    g.setFont (productFont);
    g.drawText (product, juce::Rectangle<float> (left + makerWidth, titleTop, productWidth + 1.0f, titleHeight * 1.3f),
                juce::Justification::centredLeft, false);
}

void SkinRenderer::drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              float height, bool bold, juce::Colour colour, float tracking)
{
    auto font = makeFont (height, bold);
    font.setExtraKerningFactor (tracking);
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}

juce::Rectangle<float> SkinRenderer::getBarPill (int index)
{
    const auto inner = juce::Rectangle<float> (0.0f, 0.0f, selectorOnCanvas.getWidth(), selectorOnCanvas.getHeight())
                           .reduced (selectorPadding);
    const auto pillWidth = (inner.getWidth() - pillGap * (float) (barButtonCount - 1)) / (float) barButtonCount;

    return inner.withX (inner.getX() + (float) index * (pillWidth + pillGap)).withWidth (pillWidth);
}

juce::Path SkinRenderer::makeArc (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return arc;
}

juce::Path SkinRenderer::makePowerSymbol (juce::Point<float> centre, float radius)
{
    constexpr float gapHalfAngle = 0.7f;

    juce::Path symbol;
    symbol.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                          gapHalfAngle, juce::MathConstants<float>::twoPi - gapHalfAngle, true);
    symbol.startNewSubPath (centre.x, centre.y - radius * 1.3f);
    symbol.lineTo (centre.x, centre.y - radius * 0.35f);
    return symbol;
}
