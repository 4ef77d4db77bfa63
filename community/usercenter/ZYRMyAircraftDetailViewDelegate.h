#pragma once
// What the my-aircraft detail panel asks of its owner.

class ZYRMyAircraftDetailView;

class ZYRMyAircraftDetailViewDelegate {
public:
    virtual ~ZYRMyAircraftDetailViewDelegate() = default;
    virtual void firmwareUpdateButtonActionInZYRMyAircraftDetailView(ZYRMyAircraftDetailView& view) = 0;
};
