// The dialog that thanks the user after a successful save.
#ifndef VELMORA_FILES_SUCCESS_DIALOG_H
#define VELMORA_FILES_SUCCESS_DIALOG_H

#include <QDialog>

class QLabel;

namespace velmora {

class SuccessDialog : public QDialog {
    Q_OBJECT
public:
    explicit SuccessDialog(QWidget* parent);

    QLabel* picture_label = nullptr;
    QLabel* title_label = nullptr;
    QLabel* message_label = nullptr;

private:
    QLabel* create_picture();
};

} // namespace velmora

#endif
