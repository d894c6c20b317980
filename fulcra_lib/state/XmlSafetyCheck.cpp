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

    bool startsWith (juce::String::CharPointerType p, const char* text) noexcept
    {
        return p.compareUpTo (juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
    }

    bool startsComment (juce::String::CharPointerType p) noexcept
    {
        return p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-';
    }

    // The parser's own limits on the digits of a numeric character reference.
    constexpr int maxHexDigitsInReference = 8;
    constexpr int maxDecimalDigitsInReference = 12;

    using Pointer = juce::String::CharPointerType;

    struct Verdict
    {
        bool safe = true;
        bool outerElementClosed = false;
    };

    /** Follows the toolkit parser's way through the outer element, with a depth
        counter in place of its recursion, and never reads past the text's end. */
    class ParserWalk
    {
    public:
        explicit ParserWalk (Pointer start) : input (start) {}
        Verdict walk();

    private:
        enum class TagEnd { noName, selfClosed, opened, stopped };

        void readContent();
        TagEnd readStartTag();
        void skipWhiteSpaceAndComments();
        juce::juce_wchar readNextChar();
        void skipAttributeValue();
        void skipQuotedString();
        void skipReference();
        void skipNumericReference();
        void skipNamedReference();
        bool skipCharacterBlock();
        bool skipCData();
        /** Moves past the next occurrence of terminator; false, without moving, when there is none. */
        bool skipPast (const char* terminator);
        void countName();
        bool stopped() const { return outOfData || ! verdict.safe; }

        Pointer input;
        Verdict verdict;
        bool outOfData = false;
        bool insideOuterElement = false;
        int names = 0;
        int referencesInValue = 0;
        juce::int64 referenceCopying = 0;
    };

    bool hasUnsafeConstruct (const juce::String& text)
    {
        return text.contains ("<!DOCTYPE") || text.contains ("&<");
    }

    bool endsInsideHexReference (const juce::String& text)
    {
        const auto lastAmpersand = text.lastIndexOfChar ('&');

        if (lastAmpersand < 0)
            return false;

        const auto tail = text.substring (lastAmpersand + 1);

        if (! (tail.startsWith ("#x") || tail.startsWith ("#X")))
            return false;

        const auto digits = tail.substring (2);
        return digits.length() <= maxHexDigitsInReference && digits.containsOnly ("0123456789abcdefABCDEF");
    }

    Verdict examine (const juce::String& text)
    {
        if (hasUnsafeConstruct (text) || endsInsideHexReference (text))
            return { false, false };

        return ParserWalk (text.getCharPointer()).walk();
    }
}

bool XmlSafetyCheck::isSafeToParse (const juce::String& text)
{
    return xml_safety_detail::examine (text).safe;
}

bool XmlSafetyCheck::isSafeToParseAsWholeElement (const juce::String& text)
{
    const auto verdict = xml_safety_detail::examine (text);
    return verdict.safe && verdict.outerElementClosed;
}

//==============================================================================
xml_safety_detail::Verdict xml_safety_detail::ParserWalk::walk()
{
    // Declaration, comments and instructions before the outer element, as the parser skips them.
    skipWhiteSpaceAndComments();

    if (stopped() || *input != '<')
        return verdict;

    insideOuterElement = true;

    switch (readStartTag())
    {
        case TagEnd::selfClosed: verdict.outerElementClosed = verdict.safe; break;
        case TagEnd::opened:     readContent(); break;
        case TagEnd::noName:
        case TagEnd::stopped:    break;
    }

    return verdict;
}

void xml_safety_detail::ParserWalk::readContent()
{
    for (int depth = 1;;)
    {
        const auto beforeWhiteSpace = input;
        skipWhiteSpaceAndComments();

        if (stopped())
            return;

        if (*input != '<')
        {
            // Character data: the parser goes back to include the white space it skipped.
            input = beforeWhiteSpace;

            if (! skipCharacterBlock())
                return;

            continue;
        }

        if (input[1] == '/')
        {
            // The parser takes any end tag for its element's own, and stays put on one without ">".
            const auto close = input.indexOf ((juce::juce_wchar) '>');

            if (close >= 0)
                input += close + 1;

            if (--depth == 0)
            {
                verdict.outerElementClosed = close >= 0;
                return;
            }

            continue;
        }

        if (startsWith (input, "<![CDATA["))
        {
            if (! skipCData())
                return;

            continue;
        }

        switch (readStartTag())
        {
            case TagEnd::noName:
                // The parser gives up the enclosing element and goes on in its parent.
                if (--depth == 0)
                    return;

                break;

            case TagEnd::opened:
                if (++depth > XmlSafetyCheck::maxNestingDepth)
                    verdict.safe = false;

                break;

            case TagEnd::selfClosed:
            case TagEnd::stopped:
                break;
        }

        if (! verdict.safe)
            return;
    }
}

xml_safety_detail::ParserWalk::TagEnd xml_safety_detail::ParserWalk::readStartTag()
{
    ++input;

    if (endOfIdentifier (input) == input)
    {
        // The parser allows a gap between "<" and the name.
        skipWhiteSpaceAndComments();

        if (endOfIdentifier (input) == input)
            return TagEnd::noName;
    }

    countName();
    input = endOfIdentifier (input);

    for (;;)
    {
        skipWhiteSpaceAndComments();

        if (stopped())
            return TagEnd::stopped;

        const auto c = *input;

        if (c == '/' && input[1] == '>')
        {
            input += 2;
            return TagEnd::selfClosed;
        }

        if (c == '>')
        {
            ++input;
            return TagEnd::opened;
        }

        if (! isXmlIdentifierChar (c))
            return TagEnd::stopped;

        input = endOfIdentifier (input);
        skipWhiteSpaceAndComments();

        if (readNextChar() != '=')
            return TagEnd::stopped;

        skipWhiteSpaceAndComments();

        if (*input != '"' && *input != '\'')
            return TagEnd::stopped;

        countName();
        skipAttributeValue();

        if (stopped())
            return TagEnd::stopped;
    }
}

void xml_safety_detail::ParserWalk::skipWhiteSpaceAndComments()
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

        const auto isComment = startsComment (input);
        const auto isInstruction = input[1] == '?';

        if (! isComment && ! isInstruction)
            return;

        if (isInstruction && insideOuterElement)
        {
            // Followed by character data, the parser goes back before the instruction
            // and skips it again, for ever.
            verdict.safe = false;
            return;
        }

        input += isComment ? 4 : 2;

        if (! skipPast (isComment ? "-->" : "?>"))
        {
            outOfData = true;
            return;
        }
    }
}

juce::juce_wchar xml_safety_detail::ParserWalk::readNextChar()
{
    auto c = input.getAndAdvance();

    if (c == 0)
    {
        outOfData = true;
        --input;
    }

    return c;
}

void xml_safety_detail::ParserWalk::skipAttributeValue()
{
    constexpr juce::int64 quotes = 2;
    const auto start = input.getAddress();
    referencesInValue = 0;
    skipQuotedString();

    const auto valueBytes = juce::jmax ((juce::int64) 0, (juce::int64) (input.getAddress() - start) - quotes);
    referenceCopying += referencesInValue * valueBytes;

    if (referenceCopying > XmlSafetyCheck::maxReferenceCopying)
        verdict.safe = false;
}

void xml_safety_detail::ParserWalk::skipQuotedString()
{
    const auto quote = readNextChar();

    while (! stopped())
    {
        const auto c = readNextChar();

        if (c == quote)
            return;

        // As the parser does, also after reading the text's end.
        --input;

        if (c == '&')
        {
            ++referencesInValue;
            skipReference();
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

void xml_safety_detail::ParserWalk::skipReference()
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
        skipNumericReference();
    else
        skipNamedReference();
}

void xml_safety_detail::ParserWalk::skipNumericReference()
{
    ++input;

    if (*input == 'x' || *input == 'X')
    {
        ++input;

        for (int digits = 0; *input != ';'; ++input)
            if (juce::CharacterFunctions::getHexDigitValue (*input) < 0 || ++digits > maxHexDigitsInReference)
                break;

        // The parser steps over whatever ended the digits, the text's end included.
        if (input.isEmpty())
            verdict.safe = false;
        else
            ++input;

        return;
    }

    // Anything else after "#" the parser keeps as text.
    if (! (*input >= '0' && *input <= '9'))
        return;

    for (int digits = 0; *input != ';'; ++input)
    {
        if (*input == 0)
            return;

        if (++digits > maxDecimalDigitsInReference)
            break;
    }

    ++input;
}

void xml_safety_detail::ParserWalk::skipNamedReference()
{
    // The parser's search for the ";" runs through the whole rest of the text, and in
    // character data it searches again for every "&" after a failed search.
    for (int length = 0; length <= XmlSafetyCheck::maxReferenceNameLength && ! input.isEmpty(); ++length, ++input)
    {
        if (*input == ';')
        {
            ++input;
            return;
        }
    }

    verdict.safe = false;
}

bool xml_safety_detail::ParserWalk::skipCData()
{
    input += 9;
    return skipPast ("]]>");
}

bool xml_safety_detail::ParserWalk::skipPast (const char* terminator)
{
    const auto end = input.indexOf (juce::CharPointer_ASCII (terminator));

    if (end < 0)
        return false;

    input += end + (int) std::strlen (terminator);
    return true;
}

bool xml_safety_detail::ParserWalk::skipCharacterBlock()
{
    for (;;)
    {
        const auto c = *input;

        if (c == 0)
            return false;

        if (c == '<')
        {
            if (! startsComment (input))
                return true;

            input += 4;

            if (! skipPast ("-->"))
                return false;

            continue;
        }

        if (c == '&')
        {
            skipReference();

            if (! verdict.safe)
                return false;

            continue;
        }

        ++input;
    }
}

void xml_safety_detail::ParserWalk::countName()
{
    if (++names > XmlSafetyCheck::maxNames)
        verdict.safe = false;
}

} // namespace fulcra
