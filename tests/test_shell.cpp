// The plug-in shell: identity and fixed answers, the parameter set, the stored state, the accepted
// bus layouts and the latency-matched bypass.
#include "TestSupport.h"

#include <random>

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    // Returns a fresh block holding exactly what getStateInformation appended, so two calls can be
    // compared byte for byte.
    juce::MemoryBlock saveState (VelmorEnsembleProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Drops the 8-byte header (magic, then length) and the final terminating zero byte, so a
    // 100-byte block yields 91 characters of XML text.
    std::string xmlText (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    // A state block around the given text, with the length field the framework would write unless
    // another is given.
    juce::MemoryBlock stateBlock (const std::string& text, std::optional<juce::int32> lengthField = {})
    {
        // Layout is magic, 32-bit length, text, one zero byte: a 40-character text makes a 49-byte
        // block. Passing a lengthField lets a test claim a length that disagrees with the text
        // that follows.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (lengthField.value_or ((juce::int32) text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Wraps the children in a root element behind the declaration, with one space between them,
    // matching the form the processor itself writes in kFreshState.
    std::string document (const std::string& children, const std::string& root = "PARAMS")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
    }

    // The processor reads from the GuardedBytes copy, not from the block's own storage, and is
    // given the block's own size. A reader that goes past that size would therefore go past what
    // this copy holds.
    void restore (VelmorEnsembleProcessor& p, const juce::MemoryBlock& block)
    {
        GuardedBytes guarded (block.getData(), block.getSize());
        p.setStateInformation (guarded.data(), (int) block.getSize());
    }

    // Children are sorted by id, not in host index order. Intensity's default 0.6 is written as
    // the nearest float, at full precision.
    const char* const kFreshState =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"
        "<PARAM id=\"depth\" value=\"0.5\"/>"
        "<PARAM id=\"input\" value=\"0.0\"/>"
        "<PARAM id=\"intensity\" value=\"0.5999999642372131\"/>"
        "<PARAM id=\"level\" value=\"0.5\"/>"
        "<PARAM id=\"mode\" value=\"0.0\"/>"
        "<PARAM id=\"on\" value=\"1.0\"/>"
        "<PARAM id=\"output\" value=\"0.0\"/>"
        "<PARAM id=\"rate\" value=\"0.5\"/>"
        "</PARAMS>";

    // Counts, per host parameter index, how often the processor announced a parameter change.
    // Structural change notices are ignored.
    struct ParameterCounter : juce::AudioProcessorListener
    {
        std::map<int, int> changes;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };
}

// Covers program calls with in-range and out-of-range indices (-1, 3). All four must be ignored:
// the single program stays current and its name stays empty.
TEST (Identity, FixedAnswersToTheHost)
{
    VelmorEnsembleProcessor p;
    EXPECT_EQ (p.getName(), "QX-5");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getLatencySamples(), 0);

    EXPECT_EQ (p.getNumPrograms(), 1);
    for (int index : { 0, 1, -1, 3 })
    {
        p.setCurrentProgram (index);
        p.changeProgramName (index, "renamed");
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (index), juce::String());
    }

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
}

// Compares with exact equality, so the tail must be the double 0.01 itself, both before any
// prepare and after each of three sample rates.
TEST (Identity, TailIsTenMillisecondsAtEveryRate)
{
    VelmorEnsembleProcessor p;
    EXPECT_EQ (p.getTailLengthSeconds(), 0.01);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        p.prepareToPlay (rate, 256);
        EXPECT_EQ (p.getTailLengthSeconds(), 0.01);
    }
}

TEST (Parameters, TableOfIdsNamesRangesDefaultsAndTexts)
{
    // Rows are in host index order, so rows[i] is checked against getParameters()[i]. The kind
    // column picks which concrete parameter class is expected.
    struct Row { const char* id; const char* name; const char* kind; float defaultValue; const char* defaultText; };
    const Row rows[] = {
        { "level", "Level", "float", 0.5f, "0.50" },
        { "intensity", "Intensity", "float", 0.6f, "0.60" },
        { "depth", "Depth", "float", 0.5f, "0.50" },
        { "rate", "Rate", "float", 0.5f, "0.50" },
        { "mode", "Modo", "choice", 0.0f, "Chorus" },
        { "input", "Input", "choice", 0.0f, "High" },
        { "output", "Uscita", "choice", 0.0f, "Stereo" },
        { "on", "Effect", "bool", 1.0f, "On" },
    };

    VelmorEnsembleProcessor p;
    const auto& hosted = p.getParameters();
    ASSERT_EQ (hosted.size(), 8);

    for (int index = 0; index < 8; ++index)
    {
        const auto& row = rows[index];
        SCOPED_TRACE (row.id);
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (hosted[index]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), row.id);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getLabel(), juce::String());
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FLOAT_EQ (rawValue (p, row.id), row.defaultValue);
        EXPECT_EQ (param->getCurrentValueAsText(), row.defaultText);

        // Every parameter is exposed on a plain 0..1 normalised range. Floats add a 0.01 step;
        // choices and the bool rely on their own snapping.
        const auto& range = param->getNormalisableRange();
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 1.0f);
        EXPECT_EQ (range.skew, 1.0f);

        const std::string kind = row.kind;
        if (kind == "float")
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr);
            // The 0.01 step is also why defaults print with two decimals, for example 0.5 as
            // "0.50".
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_EQ (param->getText (0.5f, 100), "0.50");
            EXPECT_FLOAT_EQ (param->getValueForText ("0.25"), 0.25f);
        }
        else if (kind == "choice")
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param);
            ASSERT_NE (choice, nullptr);
            // With two choices, the normalised value 1.0 maps to the second entry and back again.
            ASSERT_EQ (choice->choices.size(), 2);
            EXPECT_EQ (param->getText (1.0f, 100), choice->choices[1]);
            EXPECT_EQ (param->getValueForText (choice->choices[1]), 1.0f);
        }
        else
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
            EXPECT_EQ (param->getText (0.0f, 100), "Off");
            // Text parsing of the bool accepts all three lowercase spellings for each state.
            for (auto* text : { "on", "yes", "true" })
                EXPECT_EQ (param->getValueForText (text), 1.0f);
            for (auto* text : { "off", "no", "false" })
                EXPECT_EQ (param->getValueForText (text), 0.0f);
        }
    }

    auto& mode = dynamic_cast<juce::AudioParameterChoice&> (parameter (p, "mode"));
    EXPECT_EQ (mode.choices, (juce::StringArray { "Chorus", "Vibrato" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (p, "input")).choices, (juce::StringArray { "High", "Low" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (p, "output")).choices, (juce::StringArray { "Stereo", "Mono" }));
}

// Host values are quantised on entry. The 0.01 grid turns 0.123 into 0.12, and 0.7 on a two-way
// choice rounds up to index 1 ("Vibrato").
TEST (Parameters, HostValuesSnapToTheGrid)
{
    VelmorEnsembleProcessor p;
    parameter (p, "level").setValueNotifyingHost (0.123f);
    EXPECT_FLOAT_EQ (rawValue (p, "level"), 0.12f);

    parameter (p, "mode").setValueNotifyingHost (0.7f);
    EXPECT_EQ (rawValue (p, "mode"), 1.0f);
    EXPECT_EQ (parameter (p, "mode").getCurrentValueAsText(), "Vibrato");

    parameter (p, "output").setValueNotifyingHost (1.0f);
    EXPECT_EQ (rawValue (p, "output"), 1.0f);

    // Values outside 0..1 are clamped rather than rejected: 1.7 becomes 1.0.
    parameter (p, "depth").setValueNotifyingHost (1.7f);
    EXPECT_EQ (rawValue (p, "depth"), 1.0f);
}

TEST (State, FreshInstanceWritesTheEnvelopeByteForByte)
{
    VelmorEnsembleProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The length field is little-endian and counts only the XML text, excluding the header and the
    // trailing zero byte, hence size minus 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (xmlText (block), kFreshState);
}

// Moves three parameters off their defaults: depth 0.37 lies on the 0.01 grid, and the two
// discrete ones are at their other value.
TEST (State, SavingIsRepeatableAndSurvivesARoundTrip)
{
    VelmorEnsembleProcessor first;
    parameter (first, "depth").setValueNotifyingHost (0.37f);
    parameter (first, "mode").setValueNotifyingHost (1.0f);
    parameter (first, "on").setValueNotifyingHost (0.0f);

    const auto saved = saveState (first);
    // Saving must not depend on hidden state, so two saves in a row are identical.
    EXPECT_EQ (saveState (first), saved);

    VelmorEnsembleProcessor second;
    restore (second, saved);
    // A restored instance must save the very same bytes as the original, not just equal parameter
    // values.
    EXPECT_EQ (saveState (second), saved);
    EXPECT_FLOAT_EQ (rawValue (second, "depth"), 0.37f);
    EXPECT_EQ (rawValue (second, "mode"), 1.0f);
    EXPECT_EQ (rawValue (second, "on"), 0.0f);
}

TEST (State, RestoresDocumentsAsTheyCome)
{
    struct Case
    {
        const char* what;
        std::string children;
        // Parameters missing from the map are checked against the defaults table below, not
        // against the 0.3 start values.
        std::map<std::string, float> expected; // parameters not listed must be at their defaults
    };

    // Each case shows one reader rule. A PARAM without a value is treated like an omitted one, so
    // level returns to its default. Out-of-range values clamp. 0.567 snaps to 0.57. Text that does
    // not parse as a number gives 0. With duplicates, the later element wins. Choice values are
    // indices, so 1 selects the second entry.
    const Case cases[] = {
        { "partial document", "<PARAM id=\"level\" value=\"0.25\"/>", { { "level", 0.25f } } },
        { "missing value", "<PARAM id=\"level\"/><PARAM id=\"rate\" value=\"0.9\"/>", { { "rate", 0.9f } } },
        { "out of range", "<PARAM id=\"level\" value=\"2\"/><PARAM id=\"depth\" value=\"-3\"/>", { { "level", 1.0f }, { "depth", 0.0f } } },
        { "between grid points", "<PARAM id=\"level\" value=\"0.567\"/>", { { "level", 0.57f } } },
        { "unparsable", "<PARAM id=\"level\" value=\"loud\"/>", { { "level", 0.0f } } },
        { "duplicate ids, last wins", "<PARAM id=\"depth\" value=\"0.1\"/><PARAM id=\"depth\" value=\"0.8\"/>", { { "depth", 0.8f } } },
        { "choice by index", "<PARAM id=\"mode\" value=\"1\"/><PARAM id=\"input\" value=\"1\"/>", { { "mode", 1.0f }, { "input", 1.0f } } },
    };

    const std::map<std::string, float> defaults = { { "level", 0.5f }, { "intensity", 0.6f }, { "depth", 0.5f }, { "rate", 0.5f },
                                                    { "mode", 0.0f }, { "input", 0.0f }, { "output", 0.0f }, { "on", 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VelmorEnsembleProcessor p;
        // Start away from the defaults, so that parameters the document omits visibly return to them.
        for (auto* id : { "level", "intensity", "depth", "rate", "output" })
            parameter (p, id).setValueNotifyingHost (0.3f);
        parameter (p, "on").setValueNotifyingHost (0.0f);

        // The document replaces the whole parameter set: anything it does not name is reset to its
        // default, not left at the 0.3 or 0.0 set just above.
        restore (p, stateBlock (document (c.children)));

        for (const auto& [id, value] : defaults)
        {
            // The case's own expectation for this id if it lists one, otherwise the id's default.
            const auto expected = c.expected.count (id) != 0 ? c.expected.at (id) : value;
            EXPECT_FLOAT_EQ (rawValue (p, id.c_str()), expected) << id;
        }
    }
}

TEST (State, UnknownChildrenAndForeignRootsSurvive)
{
    VelmorEnsembleProcessor p;
    // Unknown PARAM ids and foreign elements are not dropped. The saved text must still contain
    // them, adjacent and in the same order, while the known level is applied.
    restore (p, stateBlock (document ("<PARAM id=\"level\" value=\"0.2\"/><PARAM id=\"sparkle\" value=\"7\"/><NOTE text=\"hi\"/>")));
    const auto text = xmlText (saveState (p));
    EXPECT_NE (text.find ("<PARAM id=\"sparkle\" value=\"7\"/><NOTE text=\"hi\"/>"), std::string::npos) << text;
    EXPECT_FLOAT_EQ (rawValue (p, "level"), 0.2f);

    VelmorEnsembleProcessor foreign;
    parameter (foreign, "level").setValueNotifyingHost (0.9f);
    // A root with another name and no children is still read. Level, set to 0.9 beforehand, falls
    // back to its default 0.5.
    restore (foreign, stateBlock (document ("", "PEDAL")));
    EXPECT_EQ (rawValue (foreign, "level"), 0.5f);
    const juce::String foreignText (xmlText (saveState (foreign)));
    // The foreign root name is kept on the next save, and all eight parameters are written as
    // PARAM children beneath it.
    EXPECT_TRUE (foreignText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PEDAL><PARAM id="));
    EXPECT_TRUE (foreignText.endsWith ("/></PEDAL>"));
    int children = 0;
    for (int at = foreignText.indexOf ("<PARAM "); at >= 0; at = foreignText.indexOf (at + 1, "<PARAM "))
        ++children;
    EXPECT_EQ (children, 8);
}

TEST (State, HostIsToldOfRestoredChanges)
{
    VelmorEnsembleProcessor p;
    ParameterCounter counter;
    p.addListener (&counter);
    // Mode changes from 0 to 1, while level is sent at its existing default 0.5.
    restore (p, stateBlock (document ("<PARAM id=\"mode\" value=\"1\"/><PARAM id=\"level\" value=\"0.5\"/>")));
    p.removeListener (&counter);

    EXPECT_EQ (rawValue (p, "mode"), 1.0f);
    // Only parameters whose value actually changed are announced. Index 0 must get no notification
    // at all, not even a redundant one.
    EXPECT_GE (counter.changes[4], 1); // "mode" is host index 4
    EXPECT_EQ (counter.changes.count (0), 0u); // "level" kept its value
}

// Every malformed case must leave the saved bytes identical, so a rejected block may not
// half-apply, nor reset the earlier depth change.
TEST (State, MalformedBlocksChangeNothingAndReadNothingPastTheirSize)
{
    const auto valid = document ("<PARAM id=\"level\" value=\"0.1\"/>");
    const auto full = stateBlock (valid);
    // A fixed seed keeps the noise, and so any failure, reproducible between runs.
    std::mt19937 random (1975);
    juce::MemoryBlock noise (300);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random();

    struct Case { const char* what; juce::MemoryBlock block; };
    std::vector<Case> cases;
    cases.push_back ({ "empty", {} });
    // Only the header: the length field is there but none of the text it announces.
    cases.push_back ({ "eight bytes", juce::MemoryBlock (full.getData(), 8) });
    cases.push_back ({ "wrong magic", [&] { auto b = full; b[0] = 'X'; return b; }() });
    cases.push_back ({ "plain XML", juce::MemoryBlock (valid.data(), valid.size()) });
    // A zero length and a negative length are both given while the full text still follows, so the
    // reader has to trust the field over the bytes.
    cases.push_back ({ "zero length", stateBlock (valid, 0) });
    cases.push_back ({ "negative length", stateBlock (valid, -5) });
    // The header still announces the whole text, but only half of it follows.
    cases.push_back ({ "length beyond the data, XML cut short", juce::MemoryBlock (full.getData(), 8 + valid.size() / 2) });
    // The length field matches the truncated text, so only the XML itself is broken.
    cases.push_back ({ "truncated XML", stateBlock (valid.substr (0, valid.size() - 3)) });
    // Cutting 9 characters removes exactly "</PARAMS>", the root's closing tag.
    cases.push_back ({ "closing tag of the root missing", stateBlock (document ("<PARAM id=\"level\" value=\"0.1\"/>").substr (0, valid.size() - 9)) });
    cases.push_back ({ "random bytes", noise });
    cases.push_back ({ "random bytes behind the magic", [&] { auto b = noise; b.copyFrom ("VC2!", 0, 4); return b; }() });
    // 200000 nested elements: the reader has to refuse this without running out of stack.
    cases.push_back ({ "nested far deeper than the stack allows", [] {
        std::string deep;
        for (int i = 0; i < 200000; ++i)
            deep += "<a>";
        return stateBlock (document (deep));
    }() });
    cases.push_back ({ "processing instruction followed by text inside the root",
                       stateBlock (document ("<PARAM id=\"level\" value=\"0.1\"/><?note?> text")) });
    // The length covers the whole text, but the last byte, the zero terminator, is removed. The
    // text therefore ends inside a multi-byte character.
    cases.push_back ({ "multi-byte character cut by the end", [&] { auto b = stateBlock ("<PARAMS a=\"\xf0\x9f"); b.setSize (b.getSize() - 1); return b; }() });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VelmorEnsembleProcessor p;
        // Moves depth off its default so a restore that wrongly reset everything would also show
        // up as a difference.
        parameter (p, "depth").setValueNotifyingHost (0.42f);
        const auto before = saveState (p);
        restore (p, c.block);
        EXPECT_EQ (saveState (p), before);
    }

    VelmorEnsembleProcessor p;
    // Without the trailing zero byte the block is still accepted, since the length field alone
    // bounds the text.
    restore (p, juce::MemoryBlock (full.getData(), full.getSize() - 1)); // cut just after </PARAMS>
    EXPECT_FLOAT_EQ (rawValue (p, "level"), 0.1f);
}

TEST (State, RandomBlocksNeverCrashTheReader)
{
    // A bounded stand-in for the fuzzer: mutated valid blocks and pure noise, every one read
    // from guarded memory.
    const auto seed = stateBlock (kFreshState);
    std::mt19937 random (5);
    VelmorEnsembleProcessor p;
    // Each round copies the seed, overwrites 1 to 8 random bytes, then cuts the block to a random
    // size from 0 up to its full length. All 3000 rounds reuse one processor, so state left by
    // earlier rounds is also exercised.
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block = seed;
        const auto mutations = 1 + random() % 8;
        for (unsigned m = 0; m < mutations; ++m)
            block[random() % block.getSize()] = (char) random();
        block.setSize (random() % (block.getSize() + 1));
        restore (p, block);
    }
    // The only claim is that none of the reads crashed; values are not checked.
    SUCCEED();
}

TEST (Layouts, StereoOutputWithMonoOrStereoInputOnly)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto discrete2 = juce::AudioChannelSet::discreteChannels (2);
    const auto disabled = juce::AudioChannelSet::disabled();

    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    // Only stereo out, fed by mono or stereo in, is accepted. Two discrete channels are rejected
    // even though their count matches stereo, and a disabled bus on either side is refused.
    const Case cases[] = {
        { stereo, stereo, true }, { mono, stereo, true },
        { stereo, mono, false }, { mono, mono, false },
        { disabled, stereo, false }, { stereo, discrete2, false }, { discrete2, stereo, false },
        { juce::AudioChannelSet::createLCR(), stereo, false }, { stereo, juce::AudioChannelSet::create5point1(), false },
        { stereo, disabled, false },
    };

    VelmorEnsembleProcessor p;
    for (const auto& c : cases)
    {
        Layout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

namespace
{
    // Sample value is start + 100 * channel + index, so channels cannot be confused: with start 1,
    // channel 1 sample 5 holds 106.
    juce::AudioBuffer<float> ramp (int channels, int samples, float start)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, start + (float) (100 * c + i));
        return b;
    }

    // The bypass path is given an empty MIDI buffer, since the processor neither takes nor makes
    // MIDI.
    void bypass (VelmorEnsembleProcessor& p, juce::AudioBuffer<float>& b)
    {
        juce::MidiBuffer midi;
        p.processBlockBypassed (b, midi);
    }
}

TEST (Bypass, PassesUnchangedBeforePrepareAndAfterAZeroLatency)
{
    VelmorEnsembleProcessor p;
    auto b = ramp (2, 16, 1.0f);
    const auto original = b;
    bypass (p, b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (b.getSample (c, i), original.getSample (c, i));

    // Preparing sets a latency of its own; forcing it back to 0 checks that a zero latency also
    // passes audio straight through.
    p.prepareToPlay (48000.0, 64);
    p.setLatencySamples (0);
    bypass (p, b);
    EXPECT_EQ (b.getSample (1, 5), original.getSample (1, 5));
}

TEST (Bypass, DelaysEachChannelByTheReportedLatency)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        VelmorEnsembleProcessor p;
        p.prepareToPlay (rate, 512);
        // At 44.1, 48 and 96 kHz alike, the latency is 4 samples, with one 4-sample delay ring per
        // channel.
        ASSERT_EQ (p.getLatencySamples(), 4);
        ASSERT_EQ (p.bypassDelay.size(), 2u);
        ASSERT_EQ (p.bypassDelay[0].size(), 4u);

        juce::AudioBuffer<float> impulse (2, 8);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, -1.0f);
        bypass (p, impulse);
        for (int i = 0; i < 8; ++i)
        {
            // An impulse at sample 0 must reappear at sample 4 with its sign intact, and nowhere
            // else, in each channel separately.
            EXPECT_EQ (impulse.getSample (0, i), i == 4 ? 1.0f : 0.0f);
            EXPECT_EQ (impulse.getSample (1, i), i == 4 ? -1.0f : 0.0f);
        }
    }

    // Latency 3, as the host would see it after its own change of the reported value.
    VelmorEnsembleProcessor p;
    p.prepareToPlay (48000.0, 16);
    p.setLatencySamples (3);
    // Reported latency and ring length are both set to 3 here, so the impulse must come out at
    // sample 3.
    p.bypassDelay.assign (2, std::vector<float> (3, 0.0f));
    juce::AudioBuffer<float> impulse (2, 6);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    bypass (p, impulse);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (impulse.getSample (c, i), i == 3 ? 1.0f : 0.0f);
}

TEST (Bypass, BlocksJoinSeamlesslyAndChannelsStayApart)
{
    VelmorEnsembleProcessor whole, split;
    whole.prepareToPlay (44100.0, 64);
    split.prepareToPlay (44100.0, 64);

    // Processing 4 samples in one call must give the same output as 2 + 2 samples in two calls, so
    // the ring and its write position carry over exactly between blocks.
    auto all = ramp (2, 4, 1.0f);
    bypass (whole, all);
    auto first = ramp (2, 4, 1.0f), second = ramp (2, 4, 1.0f);
    // Keeps the first two ramp samples; tail receives samples 2 and 3 of the same ramp.
    first.setSize (2, 2, true);
    juce::AudioBuffer<float> tail (2, 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2; ++i)
            tail.setSample (c, i, second.getSample (c, 2 + i));
    bypass (split, first);
    bypass (split, tail);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (first.getSample (c, i), all.getSample (c, i));
            EXPECT_EQ (tail.getSample (c, i), all.getSample (c, 2 + i));
        }

    // An empty block changes nothing, the write position included.
    const int position = split.bypassWritePos;
    // A buffer with no samples is bypassed as a no-op.
    juce::AudioBuffer<float> empty (2, 0);
    bypass (split, empty);
    EXPECT_EQ (split.bypassWritePos, position);

    // A one-channel buffer delays only that channel and leaves the second ring alone.
    const auto secondRing = split.bypassDelay[1];
    auto single = ramp (1, 6, 10.0f);
    bypass (split, single);
    EXPECT_EQ (split.bypassDelay[1], secondRing);
    // With a delay of 4, output sample 4 is the first input sample, 10, still on channel 0 alone.
    EXPECT_EQ (single.getSample (0, 4), 10.0f);
}

TEST (Bypass, SecondBypassStartsWithTheLastInputOfTheFirst)
{
    VelmorEnsembleProcessor p;
    p.prepareToPlay (48000.0, 32);
    // Ten ramp samples leave the ring holding the last four inputs, which are 7, 8, 9, 10 on
    // channel 0 and 107 to 110 on channel 1.
    auto firstBypass = ramp (2, 10, 1.0f);
    bypass (p, firstBypass);

    juce::AudioBuffer<float> running (2, 32);
    running.clear();
    juce::MidiBuffer midi;
    // Normal processing between the two bypass calls must neither clear nor feed the bypass rings.
    p.processBlock (running, midi);

    auto secondBypass = ramp (2, 10, 500.0f);
    bypass (p, secondBypass);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (secondBypass.getSample (c, i), 1.0f + (float) (100 * c + 6 + i));
}
