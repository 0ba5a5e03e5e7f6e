#pragma once
// A layout whose controllers already hold their points (decoded from a
// file), made whole in one call: the grid learns every point, the addresses
// and the cursors follow from the points' places in the ports.
struct LayoutData;

// Puts every point of d.controllers on its cell (cellPos; cells list their
// points in port order, a recorded layer choosing the place in the list),
// numbers every point by its place (controller, port, index), shows each
// cell's top point, sets each controller's cursor after its last point and
// the wiring cursor after the last wired point, and the highest layer.
// Expects a fresh grid of d.grid's size; throws TavrinoError for a point
// outside it, having placed the points before it.
void adopt_points(LayoutData& d);
