// The desktop platform: the main window's menu bar. Each item posts its name as a program
// event; the enabled state of every menu and of the bar is kept in Env and shown here.
#include <QMenuBar>
#include <QLayout>

#include "platform/desktop_impl.h"

namespace plat {

void DesktopEnv::set_menu_bar(const std::vector<MenuDef>& menus) {
  Env::set_menu_bar(menus);
  impl_->ensure_window();
  QMenuBar* bar = impl_->window->menuBar();
  bar->clear();
  impl_->menus.clear();
  for (const MenuDef& m : menus) {
    QMenu* menu = bar->addMenu(from_cp932(m.caption));
    menu->setObjectName(QString::fromStdString(m.name));
    for (const MenuItemDef& item : m.items) {
      if (item.separator) {
        menu->addSeparator()->setObjectName(QString::fromStdString(item.name));
        continue;
      }
      QAction* a = menu->addAction(from_cp932(item.caption));
      a->setObjectName(QString::fromStdString(item.name));
      const std::string name = item.name;
      QObject::connect(a, &QAction::triggered, [this, name] {
        post_program_event(ProgramEvent{ProgramEvent::Menu, name});
      });
    }
    menu->menuAction()->setEnabled(menu_enabled(m.name));
    impl_->menus.emplace_back(m.name, menu);
  }
  bar->setEnabled(menu_bar_usable());
  impl_->window->layout()->activate();
}

void DesktopEnv::enable_menu(std::string_view name, bool enabled) {
  Env::enable_menu(name, enabled);
  for (auto& [n, menu] : impl_->menus)
    if (n == name) menu->menuAction()->setEnabled(enabled);
}

void DesktopEnv::set_menu_bar_usable(bool usable) {
  if (usable == menu_bar_usable()) return;
  Env::set_menu_bar_usable(usable);
  // A window in front (a helper program's too) keeps the bar unusable until it closes.
  if (!impl_->front && impl_->helper == nullptr) impl_->show_menu_bar(usable);
}

void DesktopEnv::Impl::show_menu_bar(bool usable) {
  // A window without a menu bar gets none here (it would take a row of the drawing area).
  if (!window || window->menuWidget() == nullptr) return;
  window->menuWidget()->setEnabled(usable);
  // Each menu follows its bar's enabled change with its own action, so the bar coming back
  // would make every greyed menu usable again: put the greyed ones back.
  for (auto& [n, menu] : menus) menu->menuAction()->setEnabled(env->menu_enabled(n));
}

}  // namespace plat
