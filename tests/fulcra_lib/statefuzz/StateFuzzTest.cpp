#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>
#include <PluginProcessor.h>

#include <random>

namespace
{
    constexpr std::uint32_t seed = 20240611;
    constexpr int mutatedBlocks = 20000;

    // Fragments that steer a mutation towards the parser's and the reader's corners.
    const char* const fragments[] = {
        "<", ">", "/>", "</", "\"", "'", "&", "&#x", "&#x41;", "&#1234567890123;", "&amp;", "&<a>;", "<!--", "-->",
        "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE x>", "<a>", "<a/>", "=", ",", ",,,,", "1e308", "-1e308", "nan", "inf",
        "99999999999", "-2147483649", "\xc3", "\xff", "\xf0\x9f", " size=\"2147483647\"", " Version=\"1\"",
        "<SeqPreset Version=\"2\" Seq=\"", "<Env size=\"", " mix=\"", " UIWidth=\"", "<Matrix Row0dest=\"",
    };

    struct LoadCounter : fulcra::PluginState::Listener
    {
        void presetLoaded() override { ++loads; }
        int loads = 0;
    };

    class StateFuzzer
    {
    public:
        StateFuzzer()
        {
            processor = std::make_unique<PloverAudioProcessor>();
            addLibraryRecords();
            processor->uiWidth = 1252;
            processor->uiHeight = 870;
            processor->getStateInformation (validBlock);
            processor->state.listeners.add (&counter);
        }

        ~StateFuzzer() { processor->state.listeners.removeAllInstancesOf (&counter); }

        void run()
        {
            for (int i = 0; i < mutatedBlocks; ++i)
            {
                const auto block = makeBlock (i);
                processor->setStateInformation (block.data(), (int) block.size());
                expectParametersInRange (i);
            }

            for (const auto& block : largeBlocks())
            {
                processor->setStateInformation (block.data(), (int) block.size());
                expectParametersInRange (-1);
            }

            // Enough mutations must get past the envelope and the parser to reach the reader.
            EXPECT_GT (counter.loads, mutatedBlocks / 8);

            // The processor still saves and restores normally afterwards.
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
            processor->setStateInformation (saved.getData(), (int) saved.getSize());
            juce::MemoryBlock again;
            processor->getStateInformation (again);
            EXPECT_EQ (saved, again);
        }

    private:
        struct NoFile : fulcra::FileValue
        {
            using FileValue::FileValue;
            void loadFile (const juce::File&, bool) override {}
        };

        void addLibraryRecords()
        {
            auto& state = processor->state;
            auto* shape = state.breakpointShapes.add (new fulcra::BreakpointShape ("Env"));
            shape->renderTable = true;
            shape->tableSize = 64;
            state.namedIntLists.add (new fulcra::NamedIntList ("Order"))->values->addArray ({ 0, 1, 2 });
            state.fileValues.add (new NoFile ("Wave", false));
            state.floatArrays.add (new fulcra::FloatArrayParameter ("Amps", 4, true));
            state.floatArrays.add (new fulcra::FloatArrayParameter ("Pct", 4, false));
            state.floatArrayGroups.add (new fulcra::FloatArrayGroup ("Lfo", 8));
            state.modulationMatrix = std::make_unique<fulcra::ModulationMatrixState> (
                *processor, juce::StringArray { "---", "Lfo" }, juce::StringArray { "---", "Mix" }, 8);
            state.sequencerSteps.addStep (1, 2, 0.5f, true);
        }

        std::vector<char> makeBlock (int iteration)
        {
            const auto* valid = static_cast<const char*> (validBlock.getData());
            std::vector<char> block (valid, valid + validBlock.getSize());

            switch (iteration % 10)
            {
                case 0: block.resize (pick (block.size() + 1)); break;
                case 1: writeLength (block, (juce::uint32) random()); break;
                case 2: flipBytes (block, 1 + (int) pick (8)); break;
                case 3: insertFragments (block, 1 + (int) pick (6)); break;
                case 4: block = randomBytes (pick (64)); break;
                case 5: insertFragments (block, 3); block.resize (pick (block.size() + 1)); break;
                case 6: flipBytes (block, 2); writeLength (block, (juce::uint32) pick (block.size() + 16)); break;
                case 7: insertFragments (block, 20); break;
                default: block = structuredBlock(); break;
            }

            return block;
        }

        /** A well-formed state whose every value is drawn from hostile numbers and lists. */
        std::vector<char> structuredBlock()
        {
            static const char* const values[] = { "0.5", "1e9", "-1e9", "nan", "-inf", "1e999", "", "x", "2147483648",
                                                  "-2147483649", "0.1,0.2", "1,,3,", ",", "7,8,9,10,11,12", "1e-320" };
            auto value = [this] { return juce::String (values[pick (std::size (values))]); };
            auto attribute = [&] (const char* name) { return juce::String (" ") + name + "=\"" + value() + "\""; };

            const auto text = "<PluginState" + attribute ("PresetVersion") + attribute ("timeOn") + attribute ("mix")
                            + attribute ("loop") + attribute ("UIWidth") + attribute ("UIHeight") + attribute ("Order")
                            + attribute ("Amps") + attribute ("Pct") + attribute ("Wave") + ">"
                            + "<Env" + attribute ("Mode") + attribute ("times") + attribute ("amps") + attribute ("curves") + "/>"
                            + "<Matrix" + attribute ("Row0dest") + attribute ("Row0modAmt") + attribute ("Row7source") + "/>"
                            + "<SeqPreset" + attribute ("Version") + attribute ("Seq") + attribute ("Speed") + attribute ("Steps") + "/>"
                            + "<Lfo" + attribute ("size") + attribute ("Lfo0") + "/></PluginState>";

            std::vector<char> block (8);
            std::memcpy (block.data(), "VC2!", 4);
            block.insert (block.end(), text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());
            block.push_back (0);
            writeLength (block, (juce::uint32) (block.size() - 9));
            return block;
        }

        std::vector<std::vector<char>> largeBlocks()
        {
            const auto wrap = [] (const juce::String& inner)
            {
                return "<PluginState mix=\"0.5\">" + inner + "</PluginState>";
            };

            juce::StringArray texts {
                wrap (juce::String::repeatedString ("<a>", 200000)),
                wrap (juce::String::repeatedString ("<a x='1'>", 300) + juce::String::repeatedString ("</a>", 300)),
                wrap (juce::String::repeatedString ("<!-- <a> -->", 5000)),
                wrap ("<SeqPreset Version=\"2\" Seq=\"" + juce::String::repeatedString ("1,2,0.5,1,", 100000) + "\"/>"),
                wrap ("<Lfo size=\"2000000000\" Lfo0=\"1,2\"/>"),
                "<PluginState mix=\"" + juce::String::repeatedString ("9", 100000) + "\" Order=\""
                    + juce::String::repeatedString ("7,", 200000) + "\"/>",
                wrap ("<Env times=\"" + juce::String::repeatedString ("0.5,", 100000) + "\" amps=\"1e38,-1e38\" curves=\"nan\"/>"),
            };

            std::vector<std::vector<char>> blocks;

            for (const auto& text : texts)
            {
                juce::MemoryBlock block;
                juce::MemoryOutputStream out (block, false);
                out.writeInt ((int) fulcra::HostStateBlock::magic);
                out.writeInt ((int) text.getNumBytesAsUTF8());
                out << text;
                out.writeByte (0);
                out.flush();
                const auto* bytes = static_cast<const char*> (block.getData());
                blocks.emplace_back (bytes, bytes + block.getSize());
            }

            return blocks;
        }

        void writeLength (std::vector<char>& block, juce::uint32 length)
        {
            if (block.size() >= 8)
                for (int i = 0; i < 4; ++i)
                    block[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);
        }

        void flipBytes (std::vector<char>& block, int count)
        {
            for (int i = 0; i < count && ! block.empty(); ++i)
                block[pick (block.size())] = (char) random();
        }

        void insertFragments (std::vector<char>& block, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const std::string fragment = fragments[pick (std::size (fragments))];
                const auto at = 8 + pick (block.size() > 9 ? block.size() - 9 : 1);
                block.insert (block.begin() + (std::ptrdiff_t) juce::jmin (at, block.size()), fragment.begin(), fragment.end());
            }

            writeLength (block, (juce::uint32) (block.size() - 9));
        }

        std::vector<char> randomBytes (size_t size)
        {
            std::vector<char> bytes (size);

            for (auto& b : bytes)
                b = (char) random();

            if (size >= 4 && (random() & 1) != 0)
                std::memcpy (bytes.data(), "VC2!", 4);

            return bytes;
        }

        void expectParametersInRange (int iteration)
        {
            for (auto* parameter : processor->getParameters())
            {
                const auto value = parameter->getValue();
                ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                    << "iteration " << iteration << ": " << parameter->getName (100) << " = " << value;
            }
        }

        size_t pick (size_t range) { return range == 0 ? 0 : (size_t) (random() % range); }

        std::mt19937 random { seed };
        std::unique_ptr<PloverAudioProcessor> processor;
        juce::MemoryBlock validBlock;
        LoadCounter counter;
    };
}

TEST (StateFuzz, MutatedAndRandomBlocksNeverBreakTheProcessor)
{
    StateFuzzer().run();
}
