#pragma once

#include <windows.h>

#include <optional>

// The window under the mouse cursor: what WindowFromPoint finds there, unless a smaller visible
// sibling lower in the z-order also holds the point (a control beneath a group box); then the
// smallest such sibling. A hung window's ghost, which Windows shows in its place, stands for the
// hung window. Null when there is no window at the cursor; nothing at all when the cursor's
// position cannot be read, or when a ghost's hung window cannot be told, and then no command
// may act.
std::optional<HWND> WindowUnderCursor();

// Where the cursor's position comes from: GetCursorPos, or what a test puts in its place; null
// puts GetCursorPos back.
using CursorPositionFunction = BOOL(WINAPI*)(POINT*);
void SetCursorPositionSource(CursorPositionFunction source);

// Where a ghost window's hung window comes from: user32's HungWindowFromGhostWindow, or what a
// test puts in its place; null puts user32's back.
using HungWindowFunction = HWND(WINAPI*)(HWND ghost);
void SetHungWindowSource(HungWindowFunction source);
