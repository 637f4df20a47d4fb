// Where each control of the panel sits. The panel places every control at the
// rectangle given here, so the layout is fixed by this table alone (and a test can
// find a check box or a button without reading the screen).
#ifndef TESTBED_PANEL_LAYOUT_H
#define TESTBED_PANEL_LAYOUT_H

#include "common/pvSettings.h"

/// The panel's controls, top to bottom.
enum class PanelItem : int32 {
    TestsLabel,
    TestList,
    Separator,
    VelIters,
    PosIters,
    Hertz,
    Sleep,
    WarmStarting,
    TimeOfImpact,
    SubStepping,
    DrawGroup,
    Shapes,
    Joints,
    AABBs,
    ContactPoints,
    ContactNormals,
    ContactImpulses,
    FrictionImpulses,
    CenterOfMasses,
    Statistics,
    Profile,
    Pause,
    SingleStep,
    Restart,
    Quit,
    ProfileGraphs,  ///< header of the collapsible "Profile" graphs, below the specified controls
    Count
};

/// A rectangle in panel pixels: origin at the panel's top-left corner, y growing down.
struct PanelRect {
    int32 x;
    int32 y;
    int32 width;
    int32 height;
};

/// The rectangle of one control (for DrawGroup: the frame around the ten draw check boxes).
PanelRect PanelItemRect(PanelItem item);

/// Height in pixels of everything the panel holds with the "Profile" graphs collapsed;
/// taller windows leave space below.
int32 PanelContentHeight();

/// A window pixel (origin top-left) inside the control, where a click hits it, for a
/// window windowWidth pixels wide: for a check box the middle of its box, for the
/// others the middle of the rectangle.
void PanelClickPoint(PanelItem item, int32 windowWidth, int32* x, int32* y);

/// A window pixel in the middle of row `row` of the scene list (rows 17 pixels apart inside
/// the list's 3-pixel frame padding), for a list scrolled to its top.
void PanelListRowClickPoint(int32 row, int32 windowWidth, int32* x, int32* y);

#endif
