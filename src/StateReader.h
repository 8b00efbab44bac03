#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qx5
{
    // Reads a saved state block: the framework's binary envelope ("VC2!", a length field, then the
    // XML text) around one whole XML document. Returns the document's root element, or nothing
    // when the block fails any of its checks; such a block is ignored and changes nothing.
    std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);
}
