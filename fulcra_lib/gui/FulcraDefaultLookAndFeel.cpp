/*
 * Paints buttons, toggles, bubbles, popup menus, combo box text, labels, rotary sliders and the
 * corner resizer in a red accent on dark grey panels. The constructor sets the scheme, and most
 * drawing reads the accent back through findColour (colour1Id), so setting colour1Id later
 * recolours those parts. drawPopupMenuItem hands separators to drawSeparator and submenu arrows to
 * drawSubMenuArrow, and drawRotarySlider picks the large or small style by radius. drawComboBox
 * paints nothing, so the label placed by positionComboBoxText is all a combo box shows.
 */
namespace fulcra
{

FulcraDefaultLookAndFeel::FulcraDefaultLookAndFeel()
{
    const auto accent = juce::Colours::red;
    // Black contrasted by 0.2 gives the dark grey used behind alert windows and tooltips.
    const auto panel = juce::Colours::black.contrasting (0.2f);

    setColour (colour1Id, accent);
    setColour (colour2Id, accent);
    // An alpha of 0x7f is about half opacity; the large rotary style brightens this and sets its
    // own alpha again.
    setColour (juce::Slider::rotarySliderFillColourId, accent.withAlpha ((juce::uint8) 0x7f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::Label::textColourId, accent.withAlpha ((juce::uint8) 0xcc));
    setColour (juce::AlertWindow::backgroundColourId, panel);
    setColour (juce::AlertWindow::outlineColourId, juce::Colours::black);
    setColour (juce::TooltipWindow::backgroundColourId, panel);
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, accent);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::ScrollBar::thumbColourId, accent);
    setColour (juce::ScrollBar::backgroundColourId, accent.withAlpha ((juce::uint8) 0x66));
}

FulcraDefaultLookAndFeel::~FulcraDefaultLookAndFeel() = default;

//==============================================================================
void FulcraDefaultLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool isMouseOverButton, bool isButtonDown)
{
    // The button's own background colour is ignored: only a 1 px outline is drawn in the accent,
    // with a pressed button's darker shade set last and so winning over hover.
    const auto accent = findColour (colour1Id);
    g.setColour (accent);

    if (isMouseOverButton)
        g.setColour (accent.brighter (0.4f));

    if (isButtonDown)
        g.setColour (accent.darker (0.4f));

    g.drawRect (button.getLocalBounds().toFloat(), 1.0f);
}

juce::Font FulcraDefaultLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Font height is 60% of the button height, capped at 15: a 20 px button gets 12, and any
    // button from 25 px up gets 15.
    return juce::Font (juce::jmin ((float) buttonHeight * 0.6f, 15.0f));
}

void FulcraDefaultLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                               bool isMouseOverButton, bool isButtonDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    const auto accent = findColour (colour1Id);
    g.setColour (accent);

    if (isMouseOverButton)
        g.setColour (accent.brighter (0.8f));

    // Set after the hover colour, so a pressed button shows the 0.6 brightening even while
    // hovered.
    if (isButtonDown)
        g.setColour (accent.brighter (0.6f));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // For a 100 x 20 button: the font is 12, so yIndent = min (4, 6) = 4, cornerSize = 10,
    // fontHeight = 8, and unconnected sides get min (8, 2 + 10 / 2) = 7, leaving a text area of 86
    // x 12.
    const auto yIndent = juce::jmin (4, juce::roundToInt ((float) h * 0.3f));
    const auto cornerSize = juce::jmin (w, h) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.7f);
    // A side connected to a neighbouring button uses a quarter of the corner size instead of half,
    // so its text can sit nearer that edge.
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    g.drawFittedText (button.getButtonText(), leftIndent, yIndent, w - leftIndent - rightIndent, h - 2 * yIndent,
                      juce::Justification::centred, 2);
}

void FulcraDefaultLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                 bool, bool shouldDrawButtonAsDown)
{
    const auto accent = findColour (colour1Id);
    // On shows the brightened accent, off shows grey, and a pressed button shows the plain accent
    // instead.
    g.setColour (button.getToggleState() ? accent.brighter (0.5f) : juce::Colours::grey);

    if (shouldDrawButtonAsDown)
        g.setColour (accent);

    g.setFont (juce::jmin ((float) button.getHeight() * 0.75f, 15.0f));

    // Dims the frame only: the text colour set below replaces the opacity.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawRect (button.getLocalBounds().toFloat(), 1.0f);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}

void FulcraDefaultLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                           const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    // A 1 x 1 area at the tip, joined with the body, gives addBubble a bounding box that reaches
    // the arrow's point.
    const auto tipArea = juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f);
    // The arrow base is at most 20 px and at most a fifth of either body side: a 200 x 40 body
    // gets min (20, 40, 8) = 8.
    const auto arrowBaseWidth = juce::jmin (20.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);

    juce::Path p;
    // The half-pixel reduction keeps the 1 px outline stroked below within the body.
    p.addBubble (body.reduced (0.5f), body.getUnion (tipArea), tip, 5.0f, arrowBaseWidth);

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);

    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

//==============================================================================
void FulcraDefaultLookAndFeel::drawSeparator (juce::Graphics& g, const juce::Rectangle<int>& area)
{
    // For a 10 px row, 4 rows are skipped and the two 1 px lines land on rows 4 and 5, the middle
    // of the item.
    auto r = area.reduced (5, 0);
    // Never negative: a removal of minus one row would draw above the item.
    r.removeFromTop (juce::jmax (0, r.getHeight() / 2 - 1));

    // A dark row above a light row.
    g.setColour (juce::Colour (0x33000000));
    g.fillRect (r.removeFromTop (1));

    g.setColour (juce::Colour (0x66ffffff));
    g.fillRect (r.removeFromTop (1));
}

void FulcraDefaultLookAndFeel::drawSubMenuArrow (juce::Graphics& g, juce::Rectangle<int>& r)
{
    // r is taken by reference, so removing the arrow's width here also keeps the caller's text out
    // of the arrow's space.
    const auto arrowH = 0.5f * getPopupMenuFont().getAscent();
    const auto ax = (float) r.removeFromRight ((int) arrowH).getX();
    const auto cy = (float) (r.getY() + r.getHeight() / 2);

    juce::Path p;
    // A right-pointing triangle, half as wide as it is tall.
    p.addTriangle (ax, cy - arrowH * 0.5f, ax, cy + arrowH * 0.5f, ax + arrowH * 0.5f, cy);
    g.fillPath (p);
}

void FulcraDefaultLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  bool isSeparator, bool isActive, bool isHighlighted,
                                                  bool isTicked, bool hasSubMenu,
                                                  const juce::String& text, const juce::String& shortcutKeyText,
                                                  const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        drawSeparator (g, area);
        return;
    }

    auto r = area.reduced (1);
    // A colour given by the caller wins over the menu's text colour.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        const auto accent = findColour (colour1Id);
        g.setColour (accent);
        g.fillRect (r);
        // Full contrast against the accent picks black or white for the highlighted item's text
        // and icon.
        g.setColour (accent.contrasting (1.0f));
    }
    else
    {
        g.setColour (textColour);
    }

    // Applied to the current colour after it is chosen, so inactive items draw their icon, tick,
    // arrow and text at 30%.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // The fixed 40 px menu font is shrunk to fit: an item 48 px high allows 48 / 1.3, about 36.9
    // px.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is always taken from r, so the text starts at the same x whether or not an
    // icon or tick is drawn.
    const auto iconArea = r.removeFromLeft ((r.getHeight() * 5) / 4).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // Scaled to fit the icon area while keeping the tick's proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
        drawSubMenuArrow (g, r);

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut is right-aligned in the same area as the text, at three quarters of its
        // height and slightly narrowed.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}

void FulcraDefaultLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                           const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Indented 12 px and bottom-aligned within the top 80% of the area, so the name sits above the
    // lower fifth.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font FulcraDefaultLookAndFeel::getPopupMenuFont()
{
    return juce::Font (40.0f);
}

void FulcraDefaultLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool, int,
                                                          int& idealWidth, int& idealHeight)
{
    const auto font = getPopupMenuFont();
    // The 40 px font gives 40 × 1.2 = 48, inside the 12 to 50 clamp; the width adds twice that
    // height to the text's width.
    idealHeight = juce::jlimit (12, 50, juce::roundToInt (font.getHeight() * 1.2f));
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

bool FulcraDefaultLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    // Menus keep their own size instead of following the transform of the component they open
    // from.
    return false;
}

//==============================================================================
void FulcraDefaultLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

juce::Font FulcraDefaultLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (14.0f);
}

// The combo box takes ownership of the returned label.
juce::Label* FulcraDefaultLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    return new juce::Label (juce::String(), juce::String());
}

void FulcraDefaultLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Since drawComboBox paints nothing, this label covers the whole box and is the only thing
    // drawn for it, in the accent colour.
    label.setColour (juce::Label::textColourId, findColour (colour1Id));
    label.setJustificationType (juce::Justification::centred);
    label.setBounds (box.getLocalBounds());
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void FulcraDefaultLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The label's colour1Id, not Label::textColourId, sets the text colour.
    g.setColour (label.findColour (colour1Id));

    const auto font = label.getFont();
    g.setFont (font);

    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // As many lines as whole font heights fit, but at least one: a 40 px area with a 14 px font
    // allows 2.
    const auto maximumLines = juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight()));

    g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maximumLines,
                      label.getMinimumHorizontalScale());
}

juce::Font FulcraDefaultLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (14.0f);
}

//==============================================================================
void FulcraDefaultLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                 juce::Slider& slider)
{
    // A true "uni" property starts the value arc at the middle of the sweep, so the arc grows
    // either way from centre.
    const auto isBipolar = (bool) slider.getProperties().getWithDefault ("uni", false);
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - 5);
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;
    const auto range = rotaryEndAngle - rotaryStartAngle;
    const auto arcStart = isBipolar ? rotaryStartAngle + 0.5f * range : rotaryStartAngle;
    // Both branches give the same pointer angle, start + range × sliderPos; only the arc's start
    // differs, so at 0.25 a centred arc runs from the middle back to the quarter mark.
    const auto angle = isBipolar ? arcStart + range * (sliderPos - 0.5f) : arcStart + range * sliderPos;
    const auto hover = slider.isMouseOverOrDragging() && slider.isEnabled();

    constexpr float smallStyleMaximumRadius = 10.0f;

    // Knobs up to 10 px in radius get the ring-and-pointer style, larger ones the filled arc on a
    // track.
    if (radius > smallStyleMaximumRadius)
    {
        const auto box = juce::Rectangle<float> (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius);
        drawLargeRotarySlider (g, slider, box, arcStart, angle, rotaryStartAngle, rotaryEndAngle, hover);
    }
    else
    {
        drawSmallRotarySlider (g, slider, { centreX, centreY }, radius, angle, hover);
    }
}

void FulcraDefaultLookAndFeel::drawLargeRotarySlider (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<float> box,
                                                      float arcStart, float angle,
                                                      float rotaryStartAngle, float rotaryEndAngle, bool hover)
{
    // The arc and track are pie segments with their inner 70% cut away.
    constexpr float innerProportion = 0.7f;
    const auto enabled = slider.isEnabled();
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId)
                          .withAlpha (hover ? 1.0f : 0.8f)
                          .brighter (0.2f);

    g.setColour (enabled ? fill : juce::Colour (disabledRotaryColour));

    juce::Path valueArc;
    valueArc.addPieSegment (box, arcStart, angle, innerProportion);
    g.fillPath (valueArc);

    juce::Path track;
    track.addPieSegment (box, rotaryStartAngle, rotaryEndAngle, innerProportion);
    track.closeSubPath();
    // The full sweep is filled at an alpha of 0x19, about a tenth, behind the value arc.
    g.setColour (fill.withAlpha ((juce::uint8) 0x19));
    g.fillPath (track);

    g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderOutlineColourId)
                         : juce::Colour (disabledRotaryColour));
    // A disabled knob gets a hairline outline, a hovered one a 2 px line.
    const auto thickness = ! enabled ? 0.3f : (hover ? 2.0f : 1.2f);
    g.strokePath (track, juce::PathStrokeType (thickness));
}

void FulcraDefaultLookAndFeel::drawSmallRotarySlider (juce::Graphics& g, juce::Slider& slider, juce::Point<float> centre,
                                                      float radius, float angle, bool hover)
{
    // For a radius of 10: rw is 20, the ring has radius 8 and a 1 px stroke, and the pointer is a
    // 2 px wide line from the centre up to 8 px out.
    const auto rw = 2.0f * radius;

    g.setColour (slider.isEnabled() ? slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (hover ? 1.0f : 0.8f)
                                    : juce::Colour (disabledRotaryColour));

    juce::Path ring;
    ring.addEllipse (-0.4f * rw, -0.4f * rw, 0.8f * rw, 0.8f * rw);
    // The ellipse is replaced by its stroked outline, so filling gives a ring rather than a disc.
    juce::PathStrokeType (0.05f * rw).createStrokedPath (ring, ring);
    ring.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, 0.1f * rw - radius), 0.1f * rw);

    // Built around the origin pointing up, then rotated by the angle and moved to the centre.
    g.fillPath (ring, juce::AffineTransform::rotation (angle).translated (centre.x, centre.y));
}

void FulcraDefaultLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (isMouseOver || isMouseDragging ? findColour (colour1Id) : juce::Colours::darkgrey);

    // The loop runs for i = 0, 0.3, 0.6 and 0.9, drawing four diagonals from the bottom edge to
    // the right edge, each 10% of the smaller side thick.
    const auto thickness = (float) juce::jmin (w, h) * 0.1f;

    for (float i = 0.0f; i < 1.0f; i += 0.3f)
        g.drawLine ((float) w * i, (float) (h + 1), (float) (w + 1), (float) h * i, thickness);
}

} // namespace fulcra
