namespace fulcra
{

SequencerSteps::~SequencerSteps()
{
    listeners.clear();
    steps.clear();
    arrays.clear();
}

} // namespace fulcra
