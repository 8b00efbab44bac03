#include "StateReader.h"

#include <cstring>

namespace qx5
{
    namespace
    {
        constexpr juce::uint32 kStateMagic = 0x21324356; // "VC2!", the framework's XML-in-binary tag
        constexpr int kStateHeaderSize = 8;              // magic number and length field

        // The XML text of a state block: bounded by the block's size whatever its length field
        // says, and ending at the first zero byte. Returns an empty string for blocks that fail the
        // checks.
        juce::String textOfStateBlock (const void* data, int sizeInBytes)
        {
            if (data == nullptr || sizeInBytes <= kStateHeaderSize)
                return {};

            const auto* bytes = static_cast<const char*> (data);
            if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagic)
                return {};

            const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
            if (declaredLength <= 0)
                return {};

            const auto available = (size_t) juce::jmin (declaredLength, sizeInBytes - kStateHeaderSize);
            const auto* text = bytes + kStateHeaderSize;
            const auto* terminator = static_cast<const char*> (std::memchr (text, 0, available));
            const auto length = terminator != nullptr ? (size_t) (terminator - text) : available;

            // The framework's text and XML readers trust that multi-byte sequences are complete and
            // would step past the end of a text that breaks off inside one: such a block is corrupt.
            if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
                return {};

            return juce::String::fromUTF8 (text, (int) length);
        }

        // Documents that the framework's parser cannot be trusted with are refused unread:
        // - it descends one level of recursion per nested element, so a document nested far deeper
        //   than any state ever is could exhaust the host's stack;
        // - a processing instruction inside an element, followed by text, sends it round in circles
        //   for good. The only one a state has is the XML header at its start.
        bool parserMightFailOn (const juce::String& text)
        {
            constexpr int kMaxDepth = 64;
            auto p = text.getCharPointer();
            p.incrementToEndOfWhitespace();
            if (p.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                const auto headerEnd = p.indexOf (juce::CharPointer_ASCII ("?>"));
                if (headerEnd < 0)
                    return true;
                p += headerEnd + 2;
            }

            int depth = 0;
            for (; ! p.isEmpty(); ++p)
            {
                const auto next = p[1];
                if (*p == '/' && next == '>')
                    --depth; // an element closed in its own tag
                else if (*p == '<' && next == '/')
                    --depth;
                else if (*p == '<' && next == '?')
                    return true;
                else if (*p == '<' && next != '!' && ++depth > kMaxDepth)
                    return true;
            }
            return false;
        }

        // The framework's parser returns what it has read when the text runs out, so a block cut
        // short would otherwise reset every parameter it no longer names. A document is only taken
        // whole: ending in its root's closing tag, or in "/>" for a root with nothing inside.
        std::unique_ptr<juce::XmlElement> parseWholeDocument (const juce::String& text)
        {
            auto root = parserMightFailOn (text) ? nullptr : juce::parseXML (text);
            if (root == nullptr)
                return {};

            const auto trimmed = text.trimEnd();
            const bool selfClosed = root->getNumChildElements() == 0 && trimmed.endsWith ("/>");
            const bool closed = trimmed.endsWithChar ('>')
                                && trimmed.dropLastCharacters (1).fromLastOccurrenceOf ("</", false, false).trim() == root->getTagName();
            if (! (selfClosed || closed))
                return {};

            return root;
        }
    }

    std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
    {
        const auto text = textOfStateBlock (data, sizeInBytes);
        if (text.isEmpty())
            return {};

        return parseWholeDocument (text);
    }
}
