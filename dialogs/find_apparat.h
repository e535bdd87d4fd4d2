// The search for an instrument that does not answer at the chosen address: asks every address
// of the line, 0 to 255, until one answers or the operator stops the search.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace k5861 {

class Link;

class TFormFindApparat : public QDialog {
  Q_OBJECT

 public:
  // The search asks the line through `link`; the dialog opens over `parent`.
  TFormFindApparat(Link& link, QWidget* parent);
  ~TFormFindApparat() override;

  // --- Controls; each objectName is its member name. ---
  QLabel* Label1 = nullptr;
  QLabel* PanelAddr = nullptr;  // the address being tried
  QProgressBar* ProgressBarFind = nullptr;
  QPushButton* ButtonOK = nullptr;  // "Выполнить"
  QPushButton* ButtonNo = nullptr;  // "Стоп"

  // Set by "Стоп" and by Esc; read after every unanswered attempt; never cleared by a search.
  bool SearchAborted = false;

  // The address that answered the last search, if one did.
  std::optional<std::uint8_t> FoundAddress() const { return found_; }

  void FormCreate();
  void ButtonOKClick();  // the search; closes the dialog when it ends
  void ButtonNoClick();

 public slots:
  // Closes the dialog unless a search runs; a running search closes it when it ends.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Link& link_;
  std::optional<std::uint8_t> found_;
  bool searching_ = false;
};

}  // namespace k5861
