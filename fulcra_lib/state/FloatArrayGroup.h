#pragma once

namespace fulcra
{

/** A variable number of float arrays of one length, carried in the state as one
    child element: its "size" attribute and one attribute per array. The loader
    recreates the arrays, named the group's name followed by their index. */
class FloatArrayGroup : public FloatArrayParameter::Listener
{
public:
    FloatArrayGroup (const juce::String& nameToUse, int valuesPerArray);
    ~FloatArrayGroup() override = default;

    /** Called on the thread that changed the array; a product's group reacts here. */
    void floatArrayChanged (FloatArrayParameter&) override {}

    juce::String name;
    juce::OwnedArray<FloatArrayParameter> arrays;
    int memberLength = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatArrayGroup)
};

} // namespace fulcra
