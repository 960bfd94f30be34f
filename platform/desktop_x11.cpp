// The desktop platform: what the window manager is told of a window in front that Qt does not
// tell it. Qt marks a window modal (_NET_WM_STATE_MODAL) and transient for its parent
// (WM_TRANSIENT_FOR) only when it makes the window modal itself or the window is a dialog of its
// own process. Our windows in front are neither: a box takes its keys from the input stream and
// is modal to the window manager only (see desktop_dialogs.cpp), and a helper program's windows
// belong to another process than the window they stand in front of.
//
// With both marks a window manager keeps the window over its owner, gives it the focus when it
// appears although it refuses the focus to new windows (openbox with focusNew off, focus-stealing
// prevention: a transient of the window the user works in is no stranger), and gives it the
// focus again when the user clicks its owner, whose title bar stays grey. Qt merges the states
// set here with its own when it maps the window. Elsewhere than on X11 nothing is done.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/desktop_impl.h"

namespace plat {

namespace {

xcb_connection_t* x11_connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (r == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t a = r->atom;
  std::free(r);
  return a;
}

}  // namespace

std::string x11_window_id(QWidget* w) {
  if (w == nullptr || x11_connection() == nullptr) return {};
  return std::to_string(static_cast<unsigned long long>(w->winId()));
}

void hint_window_manager(QWidget* w, unsigned long long owner, bool modal) {
  xcb_connection_t* c = x11_connection();
  if (w == nullptr || c == nullptr) return;
  const auto window = static_cast<xcb_window_t>(w->winId());
  if (owner != 0) {
    const auto o = static_cast<xcb_window_t>(owner);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &o);
  }
  if (modal) {
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t modal_state = atom(c, "_NET_WM_STATE_MODAL");
    if (state != XCB_ATOM_NONE && modal_state != XCB_ATOM_NONE)
      xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &modal_state);
  }
  xcb_flush(c);
}

}  // namespace plat
