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
// A window manager does not always keep the owner from being made active: one that does not honour
// the modal mark, or the focus set past it (by a program or, seldom, by openbox on a busy
// machine, when a click on the owner of a helper's window came). The owner then gives the
// activation back to the window in front (desktop.cpp): a box of its own process directly, a
// helper's window through the window manager (activate_window_in_front).
//
// Qt itself asks for the activation of a window of its own that is pressed while it does not
// have the focus (and, for the owner of a box of the same process, sets the focus without asking
// the window manager). A window that Qt does not block as modal would so be made the active
// window by a click, in front of which a box or a helper stands: while one does, the presses on
// the main window are dropped before Qt handles them (press_filter), as Qt drops those on a
// window that a modal one blocks. Its releases still come (one can end a press the program saw
// before the window in front came up).
//
// A box closes in the program at once, but the display server shows it until it has done what
// came before the close, and the window manager may give it the focus just as it closes. On a
// busy machine the keys and the click a user gives after answering a box (typed ahead of it)
// can so reach the box's window after the box has gone: Qt drops input for a window it has
// destroyed, and the widgets of a hidden one have nobody to give it to. What was given to a
// window of ours that is gone or hidden is given to the main window instead (press_filter for
// a window Qt no longer knows; desktop.cpp for a hidden one): the user gave it after the box,
// to what lay under it. A press so given brings its release and the moves between with it,
// however they come (to the window, gone since, or to the main window once the display server
// has taken the window away): Qt takes the main window for the one that holds the press.
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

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

// A press, a release and a motion as XInput 2 reports them (xcb/xinput.h): the three share one
// layout, with the root, the window it is for, the child the pointer is in, and the pointer's
// place on the screen and in the window (16.16 fixed point). xcb puts its full sequence number
// after the wire's first 32 bytes, and the header's layout has it there too, as a filter sees the
// event (seen under Xvfb: a click at 150,170 on the screen, 50,70 in the window, reads 150 in
// root_x and 50 in event_x).
using PointerEvent = xcb_input_button_press_event_t;
static_assert(offsetof(PointerEvent, root_x) == 36 && offsetof(PointerEvent, event_x) == 44,
              "the full sequence number xcb inserts precedes the pointer's places");

bool pointer_event(const xcb_generic_event_t* e, uint8_t xi_opcode) {
  if (xi_opcode == 0) return false;
  const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
  return ge->extension == xi_opcode &&
         (ge->event_type == XCB_INPUT_BUTTON_PRESS || ge->event_type == XCB_INPUT_BUTTON_RELEASE ||
          ge->event_type == XCB_INPUT_MOTION);
}

class PressFilter : public QAbstractNativeEventFilter {
 public:
  PressFilter(QWidget* window, std::function<bool()> active, uint8_t xi_opcode)
      : window_(window), active_(std::move(active)), xi_opcode_(xi_opcode) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !window_) return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    give_main_window_what_a_gone_window_got(e, kind);
    if (!active_()) return false;
    xcb_window_t target = XCB_NONE;
    if (kind == XCB_BUTTON_PRESS) {
      target = reinterpret_cast<const xcb_button_press_event_t*>(e)->event;
    } else if (kind == XCB_GE_GENERIC && pointer_event(e, xi_opcode_)) {
      const auto* p = reinterpret_cast<const PointerEvent*>(e);
      if (p->event_type != XCB_INPUT_BUTTON_PRESS) return false;
      target = p->event;
    }
    return target != XCB_NONE && in_window(target);
  }

  // A key, press, release or motion for a window of ours that Qt has destroyed (see the top of
  // this file) is made the main window's: its window, and the pointer's place in it from the
  // place on the screen. The events reach this connection only for windows it made.
  void give_main_window_what_a_gone_window_got(xcb_generic_event_t* e, uint8_t kind) const {
    if (!window_->isVisible()) return;
    // Where the main window's drawing starts on the screen, asked only for an event to move.
    const auto origin = [this] { return window_->mapToGlobal(QPoint(0, 0)) * window_->devicePixelRatioF(); };
    const auto main = static_cast<xcb_window_t>(window_->internalWinId());
    switch (kind) {
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE:
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE:
      case XCB_MOTION_NOTIFY: {
        // The core events share the layout of a key press up to the pointer's places.
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        if (!gone(k->event, k->root)) return;
        const QPoint at = origin();
        k->event = main;
        k->child = XCB_NONE;
        k->event_x = static_cast<int16_t>(k->root_x - at.x());
        k->event_y = static_cast<int16_t>(k->root_y - at.y());
        return;
      }
      case XCB_GE_GENERIC: {
        if (!pointer_event(e, xi_opcode_)) return;
        auto* p = reinterpret_cast<PointerEvent*>(e);
        if (!gone(p->event, p->root)) return;
        const QPoint at = origin();
        p->event = main;
        p->child = XCB_NONE;
        p->event_x = p->root_x - at.x() * 65536;
        p->event_y = p->root_y - at.y() * 65536;
        return;
      }
      default:
        return;
    }
  }

 private:
  // A window of this connection that Qt no longer knows: not the screen's root, neither the main
  // window nor one of its widgets, nor any other widget's window (a hidden box is still known:
  // desktop.cpp gives its input on), nor a window of Qt's own.
  bool gone(xcb_window_t target, xcb_window_t root) const {
    if (target == XCB_NONE || target == root || in_window(target)) return false;
    if (QWidget::find(static_cast<WId>(target)) != nullptr) return false;
    for (const QWindow* w : QGuiApplication::allWindows())
      if (w->handle() != nullptr && w->winId() == target) return false;
    return true;
  }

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

// The window in front is found by its mark: the highest of the window manager's windows
// (_NET_CLIENT_LIST_STACKING, bottom to top) that is transient for the owner. The request is an
// application's (source 1) made by the window that has the activation now, the owner, as a
// window manager that refuses the focus to strangers still gives it to a transient of the window
// the user works in; the time is the server's own (the program's last event time is Qt's).
bool activate_window_in_front(QWidget* owner) {
  xcb_connection_t* c = x11_connection();
  if (owner == nullptr || c == nullptr || !owner->testAttribute(Qt::WA_WState_Created)) return false;
  const auto main = static_cast<xcb_window_t>(owner->internalWinId());
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, main), nullptr);
  if (tree == nullptr) return false;
  const xcb_window_t root = tree->root;
  std::free(tree);
  const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
  const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
  if (stacking == XCB_ATOM_NONE || active == XCB_ATOM_NONE) return false;
  std::vector<xcb_window_t> windows;
  if (xcb_get_property_reply_t* r = xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr)) {
    if (r->format == 32) {
      const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
      windows.assign(w, w + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
  }
  // Every mark asked for at once, one round trip.
  std::vector<xcb_get_property_cookie_t> marks;
  for (const xcb_window_t w : windows)
    marks.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1));
  xcb_window_t in_front = XCB_NONE;
  for (size_t i = 0; i < marks.size(); ++i) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, marks[i], nullptr);
    if (r == nullptr) continue;
    if (r->format == 32 && xcb_get_property_value_length(r) == 4 &&
        *static_cast<const xcb_window_t*>(xcb_get_property_value(r)) == main && windows[i] != main)
      in_front = windows[i];  // the later, the higher
    std::free(r);
  }
  if (in_front == XCB_NONE) return false;
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = in_front;
  m.type = active;
  m.data.data32[0] = 1;
  m.data.data32[1] = XCB_CURRENT_TIME;
  m.data.data32[2] = main;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&m));
  xcb_flush(c);
  return true;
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
