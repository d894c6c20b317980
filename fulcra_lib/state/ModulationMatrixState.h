#pragma once

namespace fulcra
{

class TavoAudioProcessor;

/** The routing table from modulation sources to parameter destinations. */
class ModulationMatrixState
{
public:
    virtual ~ModulationMatrixState() = default;
};

} // namespace fulcra
