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
//
// Qt itself asks for the activation of a window of its own that is pressed while it does not
// have the focus (and, for the owner of a box of the same process, sets the focus without asking
// the window manager). A window that Qt does not block as modal would so be made the active
// window by a click, in front of which a box or a helper stands: while one does, the presses on
// the main window are dropped before Qt handles them (press_filter), as Qt drops those on a
// window that a modal one blocks. Its releases still come (one can end a press the program saw
// before the window in front came up).
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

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

// The X window of a top-level widget, made now if it is not yet. Not through winId(): for a window
// that has a parent (a box over the main window) that makes every widget of the parent a native
// window of its own (Qt's native siblings), and the main window's drawing area would then take
// its presses and the focus as a window apart.
xcb_window_t x11_window(QWidget* w) {
  if (!w->testAttribute(Qt::WA_WState_Created)) w->createWinId();
  return static_cast<xcb_window_t>(w->internalWinId());
}

// The event code of a press as XInput 2 reports it, and where that event names its window.
constexpr uint16_t XI_BUTTON_PRESS = 4;
constexpr size_t XI_EVENT_WINDOW_OFFSET = 24;

class PressFilter : public QAbstractNativeEventFilter {
 public:
  PressFilter(QWidget* window, std::function<bool()> active, uint8_t xi_opcode)
      : window_(window), active_(std::move(active)), xi_opcode_(xi_opcode) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !window_ || !active_()) return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    xcb_window_t target = XCB_NONE;
    if (kind == XCB_BUTTON_PRESS) {
      target = reinterpret_cast<const xcb_button_press_event_t*>(e)->event;
    } else if (kind == XCB_GE_GENERIC && xi_opcode_ != 0) {
      const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
      if (ge->extension != xi_opcode_ || ge->event_type != XI_BUTTON_PRESS) return false;
      std::memcpy(&target, reinterpret_cast<const char*>(e) + XI_EVENT_WINDOW_OFFSET, sizeof target);
    }
    return target != XCB_NONE && in_window(target);
  }

 private:
  // The main window's own X window or one of a widget inside it.
  bool in_window(xcb_window_t target) const {
    if (window_->internalWinId() == target) return true;
    for (const QWidget* c : window_->findChildren<QWidget*>())
      if (!c->isWindow() && c->internalWinId() == target) return true;
    return false;
  }

  QPointer<QWidget> window_;
  std::function<bool()> active_;
  uint8_t xi_opcode_;
};

}  // namespace

bool x11_display() { return x11_connection() != nullptr; }

std::string x11_window_id(QWidget* w) {
  if (w == nullptr || x11_connection() == nullptr) return {};
  return std::to_string(static_cast<unsigned long long>(x11_window(w)));
}

std::unique_ptr<QAbstractNativeEventFilter> press_filter(QWidget* window, std::function<bool()> active) {
  xcb_connection_t* c = x11_connection();
  if (window == nullptr || c == nullptr) return nullptr;
  static const char name[] = "XInputExtension";
  uint8_t xi_opcode = 0;
  if (xcb_query_extension_reply_t* r =
          xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr)) {
    if (r->present) xi_opcode = r->major_opcode;
    std::free(r);
  }
  auto filter = std::make_unique<PressFilter>(window, std::move(active), xi_opcode);
  QCoreApplication::instance()->installNativeEventFilter(filter.get());
  return filter;
}

void hint_window_manager(QWidget* w, unsigned long long owner, bool modal) {
  xcb_connection_t* c = x11_connection();
  if (w == nullptr || c == nullptr) return;
  const xcb_window_t window = x11_window(w);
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
