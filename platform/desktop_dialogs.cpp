// The desktop platform: message boxes with the system's Japanese button texts, the file dialog
// and the native forms (a painted picture and one button), each in front of the main window
// until it is answered.
//
// A window in front is not modal in Qt's sense: Qt throws away every key the window system still
// delivers to a window that a modal one blocks, and the window system delivers to the main window
// whatever was typed before the new window took the focus (on a busy machine, the Return meant
// for the question). So the main window goes on taking what the user gives it into the input
// stream, and the window in front takes the keys from the stream (Env::take_key_for_window),
// those typed ahead of it first: keys reach it in the order they were typed, whichever window the
// window system gave them to. The main window's menu bar is unusable and its close box does
// nothing meanwhile, as under a modal window. A program without the main window on the screen
// (the side programs, whose windows are Qt's own) shows its boxes modal as usual.
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_impl.h"
#include "platform/files.h"
#include "platform/formcanvas_qt.h"
#include "platform/signals.h"

namespace plat {

void DesktopEnv::Impl::run_in_front(QDialog& dlg) {
  if (!window || !window->isVisible() || front) {
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.exec();
    return;
  }
  struct InFront {
    Impl& d;
    InFront(Impl& impl, QDialog& dlg) : d(impl) {
      d.front = &dlg;
      d.show_menu_bar(false);
    }
    ~InFront() {
      d.front = nullptr;
      d.show_menu_bar(d.env->menu_bar_usable());
    }
  } in_front(*this, dlg);
  QEventLoop loop;
  QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
  dlg.setWindowModality(Qt::NonModal);
  // Modal to the window manager all the same: it keeps the box active over the main window.
  hint_window_manager(&dlg, 0, true);
  dlg.show();
  feed_front_window();
  if (dlg.isVisible()) loop.exec();
}

// Once an end signal has come, no box, dialog or form is shown any more: each gives at once what
// its close box would (end_signal_arrived closes those already open).

void DesktopEnv::show_modal_form(const FormDef& form, const FormPainter& paint) {
  impl_->show_changes();
  if (end_requested()) return;
  FormImage image(form.width, form.height);
  paint(image);
  QDialog dlg(impl_->window.get());
  dlg.setWindowTitle(from_cp932(form.caption));
  dlg.setFixedSize(form.width, form.height);
  auto* picture = new QLabel(&dlg);  // owned by the dialog
  picture->setGeometry(0, 0, form.width, form.height);
  picture->setPixmap(QPixmap::fromImage(form_qimage(image)));
  const FormButtonDef& b = form.button;
  auto* button = new QPushButton(from_cp932(b.caption), &dlg);
  button->setGeometry(b.x, b.y, b.w, b.h);
  QFont f(QString::fromStdString(font_family_for(to_utf8(b.font))));
  f.setPixelSize(points_to_pixels(b.points));
  button->setFont(f);
  button->setDefault(true);
  QObject::connect(button, &QPushButton::clicked, &dlg, [&dlg, &b] {
    if (!b.on_press || b.on_press()) dlg.accept();
  });
  // The main window and its menu take nothing until the form closes.
  impl_->run_in_front(dlg);
  if (impl_->view) impl_->view->setFocus();
}

namespace {
// The answer of a box closed without a button: the way out it offers.
int way_out(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return ANSWER_OK;
    case Buttons::YesNo: return ANSWER_NO;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: return ANSWER_CANCEL;
  }
  return ANSWER_OK;
}

// A button of a box: the caption it shows and the answer it gives.
struct Choice {
  QMessageBox::StandardButton button;
  const char* label;
  int answer;
};

std::vector<Choice> choices_of(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return {{QMessageBox::Ok, "OK", ANSWER_OK}};
    case Buttons::OkCancel:
      return {{QMessageBox::Ok, "OK", ANSWER_OK}, {QMessageBox::Cancel, "キャンセル", ANSWER_CANCEL}};
    case Buttons::YesNo:
      return {{QMessageBox::Yes, "はい", ANSWER_YES}, {QMessageBox::No, "いいえ", ANSWER_NO}};
    case Buttons::YesNoCancel:
      return {{QMessageBox::Yes, "はい", ANSWER_YES},
              {QMessageBox::No, "いいえ", ANSWER_NO},
              {QMessageBox::Cancel, "キャンセル", ANSWER_CANCEL}};
  }
  return {{QMessageBox::Ok, "OK", ANSWER_OK}};
}

// Shows a box over `parent` (in front of the main window, or over the window in front) and
// gives the answer. `text` has its lines separated by CR.
int show_box(DesktopEnv::Impl& desk, QWidget* parent, QString text, Buttons buttons, Icon icon,
             const QString& caption) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  QMessageBox box(parent);
  box.setWindowTitle(window_caption(caption));
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  switch (icon) {
    case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
  }
  const std::vector<Choice> choices = choices_of(buttons);
  QMessageBox::StandardButtons set;
  for (const Choice& c : choices) set |= c.button;
  box.setStandardButtons(set);
  for (const Choice& c : choices) box.button(c.button)->setText(QString::fromUtf8(c.label));
  box.setDefaultButton(choices.front().button);
  desk.run_in_front(box);
  QAbstractButton* clicked = box.clickedButton();
  for (const Choice& c : choices)
    if (clicked == box.button(c.button)) return c.answer;
  return way_out(buttons);
}
}  // namespace

QString window_caption(const QString& caption) {
  return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

int DesktopEnv::message_box(std::string_view text, Buttons buttons, Icon icon, std::string_view caption) {
  impl_->show_changes();
  if (end_requested()) return way_out(buttons);
  return show_box(*impl_, impl_->window.get(), from_cp932(text), buttons, icon, from_cp932(caption));
}

namespace {

// "desc|pattern|desc|pattern" (";" between patterns) as Qt name filters. "*.*"
// means every file there; Qt's own "*.*" would want a dot in the name.
QStringList name_filters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QChar('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QStringList pats = parts[i + 1].split(QChar(';'), Qt::SkipEmptyParts);
    for (QString& p : pats) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    static const QRegularExpression tail(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    desc.remove(tail);
    if (desc.isEmpty()) desc = parts[i + 1];
    out << desc + QStringLiteral(" (") + pats.join(QChar(' ')) + QStringLiteral(")");
  }
  return out;
}

// The dialog selects in its list each entry whose name is typed into its name field, and drops
// such a selection again only while the field has the focus. Keys typed ahead of the dialog are
// given to the field before the window system has given it the focus, so a name that begins with
// the name of an entry ("tc1.csv" beside a folder "t") would leave that entry selected, and the
// dialog would take it for the choice (and open the folder). What the field says when the dialog
// is accepted is the user's choice: a selection that it does not name goes first.
//
// A file whose path CP932 cannot hold (its name or a folder's) is refused there and then, with a
// box over the dialog, before the dialog's own checks (the overwrite question): the dialog stays
// open with the name in its field, for the user to put right or to cancel, as for any name a
// dialog cannot take. Closing it instead would give the caller nothing to tell a cancel from, and
// the earlier choice would stand as if it had been confirmed. A folder is left to the dialog,
// which goes into it.
class TypedNameDialog : public QFileDialog {
 public:
  using Refuse = std::function<void(QWidget* over, const std::string& system_path)>;
  TypedNameDialog(QWidget* parent, const QString& title, Refuse refuse)
      : QFileDialog(parent, title), refuse_(std::move(refuse)) {}

  void accept() override {
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (field != nullptr && list != nullptr && list->selectionModel() != nullptr) {
      const QString typed = field->text().trimmed();
      bool named = false;
      for (const QModelIndex& i : list->selectionModel()->selectedRows())
        named = named || i.data().toString() == typed;
      if (!typed.isEmpty() && !named) list->selectionModel()->clearSelection();
    }
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
      const std::string system_path = files.first().toStdString();
      if (!chosen_path(system_path)) {
        refuse_(this, system_path);
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  Refuse refuse_;
};

}  // namespace

std::optional<std::string> DesktopEnv::file_dialog(const FileDialogRequest& request) {
  impl_->show_changes();
  if (end_requested()) return std::nullopt;
  const QString title = from_cp932(request.title);
  const auto refuse = [this, &title](QWidget* over, const std::string& system_path) {
    if (end_requested()) return;  // the dialog is being closed
    const QString text = QString::fromStdString(refused_name_text(system_path));
    show_box(*impl_, over, text, Buttons::Ok, Icon::Stop, title);
  };
  TypedNameDialog dlg(impl_->window.get(), title, refuse);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.overwrite_prompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  // Name filters match any letter case ("*.csv" shows A.CSV): the model's filters are not
  // marked case-sensitive.
  dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
  const QStringList filters = name_filters(from_cp932(request.filter));
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  if (!request.initial_dir.empty())
    dlg.setDirectory(QString::fromStdString(os_path(request.initial_dir, PathKind::Chosen)));
  if (!request.initial_name.empty()) dlg.selectFile(from_cp932(request.initial_name));
  impl_->run_in_front(dlg);
  if (dlg.result() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  // Accepted only with a path CP932 holds (TypedNameDialog::accept).
  return chosen_path(dlg.selectedFiles().first().toStdString());
}

void install_japanese_translations() {
  static bool done = false;
  if (done || QCoreApplication::instance() == nullptr) return;
  done = true;
  // Owned by the application object, which outlives every box.
  auto* t = new QTranslator(QCoreApplication::instance());
  if (t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(t);
}

}  // namespace plat
