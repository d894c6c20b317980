#pragma once

namespace fulcra
{

/** Plain mix-in of the library's widgets that take part in dragging: the widget
    it belongs to and what role it may play. Nothing in this product reads it. */
class DragComponent
{
public:
    DragComponent() = default;

    juce::Component* dragOwner = nullptr;
    bool isDragSource = false;
    bool isDropTarget = false;
};

} // namespace fulcra
