namespace fulcra
{

EnablementMirror::~EnablementMirror()
{
    stopListening();
}

void EnablementMirror::watch (juce::Component* component)
{
    stopListening();
    target = component;
    listenToChain();
    refresh();
}

void EnablementMirror::componentEnablementChanged (juce::Component&)
{
    refresh();
}

void EnablementMirror::componentParentHierarchyChanged (juce::Component&)
{
    stopListening();
    listenToChain();
    refresh();
}

void EnablementMirror::componentBeingDeleted (juce::Component& component)
{
    if (&component == target)
    {
        watch (nullptr);
        return;
    }

    // A parent going: its children lose it next, and the chain is followed again then.
    component.removeComponentListener (this);
    chain.erase (std::remove (chain.begin(), chain.end(), &component), chain.end());
}

void EnablementMirror::listenToChain()
{
    for (auto* component = target; component != nullptr; component = component->getParentComponent())
    {
        component->addComponentListener (this);
        chain.push_back (component);
    }
}

void EnablementMirror::stopListening()
{
    for (auto* component : chain)
        component->removeComponentListener (this);

    chain.clear();
}

void EnablementMirror::refresh()
{
    disabled = target != nullptr && ! target->isEnabled();
}

} // namespace fulcra
