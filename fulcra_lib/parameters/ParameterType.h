#pragma once

namespace fulcra
{

/** Optional delegate that supplies a parameter's text and ranged value. */
class ParameterType
{
public:
    // Virtual so that the owning parameter can delete any concrete kind safely.
    virtual ~ParameterType() = default;

    virtual juce::String getText (float value, int maximumStringLength) = 0;
    virtual float getRangedValue() = 0;
    virtual void removeAnyListeners() {}
};

} // namespace fulcra
