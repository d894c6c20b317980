namespace fulcra
{

namespace xml_safety_detail
{
    bool isXmlIdentifierChar (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    juce::String::CharPointerType endOfIdentifier (juce::String::CharPointerType p) noexcept
    {
        while (isXmlIdentifierChar (*p))
            ++p;

        return p;
    }

    constexpr int maxHexDigitsInReference = 8;
}

bool XmlSafetyCheck::isSafeToParse (const juce::String& text)
{
    return ! hasUnsafeConstruct (text) && ! endsInsideHexReference (text) && ! nestsTooDeep (text);
}

bool XmlSafetyCheck::hasUnsafeConstruct (const juce::String& text)
{
    return text.contains ("<!DOCTYPE") || text.contains ("&<") || hasInstructionInsideElement (text);
}

bool XmlSafetyCheck::hasInstructionInsideElement (const juce::String& text)
{
    // Inside an element, an instruction followed by text sends the parser round in circles.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && p[1] != '?' && p[1] != '!')
            return p.indexOf (juce::CharPointer_ASCII ("<?")) >= 0;

    return false;
}

bool XmlSafetyCheck::endsInsideHexReference (const juce::String& text)
{
    const auto lastAmpersand = text.lastIndexOfChar ('&');

    if (lastAmpersand < 0)
        return false;

    const auto tail = text.substring (lastAmpersand + 1);

    if (! (tail.startsWith ("#x") || tail.startsWith ("#X")))
        return false;

    const auto digits = tail.substring (2);
    return digits.length() <= xml_safety_detail::maxHexDigitsInReference
            && digits.containsOnly ("0123456789abcdefABCDEF");
}

bool XmlSafetyCheck::nestsTooDeep (const juce::String& text)
{
    // Each level needs its own "<", so a text with few of them cannot nest deeply.
    int openings = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++openings > maxNestingDepth)
            return DepthScanner (text.getCharPointer()).descendsTooDeep();

    return false;
}

//==============================================================================
juce::juce_wchar XmlSafetyCheck::DepthScanner::readNextChar()
{
    auto c = input.getAndAdvance();

    if (c == 0)
    {
        outOfData = true;
        --input;
    }

    return c;
}

void XmlSafetyCheck::DepthScanner::skipWhiteSpaceAndComments()
{
    for (;;)
    {
        input.incrementToEndOfWhitespace();

        if (input.isEmpty())
        {
            outOfData = true;
            return;
        }

        if (*input != '<')
            return;

        const auto isComment = input[1] == '!' && input[2] == '-' && input[3] == '-';
        const auto isInstruction = input[1] == '?';

        if (! isComment && ! isInstruction)
            return;

        input += isComment ? 4 : 2;
        const auto end = input.indexOf (juce::CharPointer_ASCII (isComment ? "-->" : "?>"));

        if (end < 0)
        {
            outOfData = true;
            return;
        }

        input += end + (isComment ? 3 : 2);
    }
}

void XmlSafetyCheck::DepthScanner::skipEntity()
{
    ++input;

    for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const auto length = (int) std::strlen (named);

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), length) == 0)
        {
            input += length;
            return;
        }
    }

    if (*input == '#')
    {
        ++input;
        const auto hex = *input == 'x' || *input == 'X';

        if (hex)
            ++input;
        else if (! (*input >= '0' && *input <= '9'))
            return;

        // The same bounded digit loop as the parser's, including its step past the ";".
        for (int numChars = 0; *input != ';'; ++input)
        {
            if (*input == 0 && ! hex)
                return;

            const auto isDigit = hex ? juce::CharacterFunctions::getHexDigitValue (*input) >= 0
                                     : true;

            if (! isDigit || ++numChars > (hex ? 8 : 12))
                break;
        }

        if (! input.isEmpty())
            ++input;

        return;
    }

    const auto semicolon = input.indexOf ((juce::juce_wchar) ';');

    if (semicolon < 0)
        outOfData = true;
    else
        input += semicolon + 1;
}

void XmlSafetyCheck::DepthScanner::skipQuotedString()
{
    const auto quote = readNextChar();

    while (! outOfData)
    {
        const auto c = readNextChar();

        if (c == quote)
            break;

        --input;

        if (c == '&')
        {
            skipEntity();
            continue;
        }

        for (;;)
        {
            const auto character = *input;

            if (character == quote)
            {
                ++input;
                return;
            }

            if (character == '&')
                break;

            if (character == 0)
            {
                outOfData = true;
                break;
            }

            ++input;
        }
    }
}

XmlSafetyCheck::DepthScanner::TagResult XmlSafetyCheck::DepthScanner::readStartTag()
{
    using namespace xml_safety_detail;

    skipWhiteSpaceAndComments();

    if (outOfData || *input != '<')
        return TagResult::none;

    ++input;

    if (endOfIdentifier (input) == input)
    {
        skipWhiteSpaceAndComments();

        if (endOfIdentifier (input) == input)
            return TagResult::none;
    }

    input = endOfIdentifier (input);

    for (;;)
    {
        skipWhiteSpaceAndComments();
        const auto c = *input;

        if (c == '/' && input[1] == '>')
        {
            input += 2;
            return TagResult::leaf;
        }

        if (c == '>')
        {
            ++input;
            return TagResult::opened;
        }

        if (! isXmlIdentifierChar (c))
            return TagResult::leaf;

        input = endOfIdentifier (input);
        skipWhiteSpaceAndComments();

        if (readNextChar() != '=')
            return TagResult::leaf;

        skipWhiteSpaceAndComments();

        if (*input != '"' && *input != '\'')
            return TagResult::leaf;

        skipQuotedString();
    }
}

bool XmlSafetyCheck::DepthScanner::skipCData()
{
    input += 9;
    const auto end = input.indexOf (juce::CharPointer_ASCII ("]]>"));

    if (end < 0)
        return false;

    input += end + 3;
    return true;
}

bool XmlSafetyCheck::DepthScanner::skipCharacterBlock()
{
    for (;;)
    {
        const auto c = *input;

        if (c == 0)
            return false;

        if (c == '<')
        {
            if (! (input[1] == '!' && input[2] == '-' && input[3] == '-'))
                return true;

            input += 4;
            const auto end = input.indexOf (juce::CharPointer_ASCII ("-->"));

            if (end < 0)
                return false;

            input += end + 3;
            continue;
        }

        if (c == '&')
        {
            skipEntity();
            continue;
        }

        ++input;
    }
}

bool XmlSafetyCheck::DepthScanner::descendsTooDeep()
{
    input.incrementToEndOfWhitespace();

    if (input.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        const auto headerEnd = input.indexOf (juce::CharPointer_ASCII ("?>"));

        if (headerEnd < 0)
            return false;

        input += headerEnd + 2;
    }

    if (readStartTag() != TagResult::opened)
        return false;

    for (int depth = 1; depth > 0;)
    {
        const auto beforeWhiteSpace = input;
        skipWhiteSpaceAndComments();

        if (outOfData)
            return false;

        if (*input != '<')
        {
            input = beforeWhiteSpace;

            if (! skipCharacterBlock())
                return false;

            continue;
        }

        if (input[1] == '/')
        {
            const auto close = input.indexOf ((juce::juce_wchar) '>');

            if (close >= 0)
                input += close + 1;

            --depth;
            continue;
        }

        if (input[1] == '!' && input.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
        {
            if (! skipCData())
                return false;

            continue;
        }

        switch (readStartTag())
        {
            case TagResult::none:   --depth; break;
            case TagResult::leaf:   break;
            case TagResult::opened: if (++depth > maxNestingDepth) return true; break;
        }
    }

    return false;
}

} // namespace fulcra
