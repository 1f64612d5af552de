// The display of the headless window system inside the Linux build of
// dsp_vornel: what a window system gives the program that loads the
// library on Windows (an owner window, a message loop, input, a look at the
// windows), as plain C functions, since that program cannot share the
// library's window records any other way.
//
// Every function runs on the thread that calls the module's Init, Config
// and Quit (the player's window thread).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* TVornelWindow;

struct TVornelHeadlessDisplay {
  int32_t Version;  // 1
  // A visible top-level window that belongs to no control (the player's
  // main window); destroying it destroys the windows it owns.
  TVornelWindow (*CreateOwnerWindow)(const char* caption, int32_t clientWidth, int32_t clientHeight);
  void (*DestroyWindow)(TVornelWindow window);
  // Runs what is pending, then moves the timers' clock on by Milliseconds.
  void (*ProcessMessages)(uint32_t milliseconds);
  // Top-level windows (Parent 0) or Parent's child windows, bottom of the
  // z-order first: how many there are; at most Capacity are stored (none
  // when Windows is null).
  int32_t (*Windows)(TVornelWindow parent, TVornelWindow* windows, int32_t capacity);
  // A top-level window's owner (0 for none or a child window).
  TVornelWindow (*Owner)(TVornelWindow window);
  // The window's text, zero-terminated within Capacity; its length.
  int32_t (*Text)(TVornelWindow window, char* text, int32_t capacity);
  // Outer bounds (Left, Top, Right, Bottom in the parent's client area or on
  // the screen), client width and height, and whether it is visible.
  int32_t (*Geometry)(TVornelWindow window, int32_t* bounds4, int32_t* client2);
  // Mouse input at client coordinates: Action 0 down, 1 move, 2 up; Button
  // 0 left, 1 right, 2 middle; Shift the form library's shift-state bits
  // (1 Shift, 2 Alt, 4 Ctrl, 8 left, 16 right, 32 middle button held).
  void (*SendMouse)(TVornelWindow window, int32_t action, int32_t button, uint32_t shift, int32_t x, int32_t y);
  // The window as it appears, frame and child windows included, as a PNG.
  // 0 on success.
  int32_t (*SavePicture)(TVornelWindow window, const char* fileName);
};

const struct TVornelHeadlessDisplay* vornelHeadlessDisplay(void);

#ifdef __cplusplus
}
#endif
