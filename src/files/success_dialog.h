// The dialog that thanks the user after a successful save.
#ifndef VELMORA_FILES_SUCCESS_DIALOG_H
#define VELMORA_FILES_SUCCESS_DIALOG_H

#include <QDialog>
#include <QImage>

class QLabel;
class QVBoxLayout;

namespace velmora {

class SuccessDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog, 310 pixels wide and as tall as its wrapped texts need at the current font.
    explicit SuccessDialog(QWidget* parent);

    QLabel* picture_label = nullptr;
    QLabel* title_label = nullptr;
    QLabel* message_label = nullptr;

    // The size the picture takes in the dialog: the largest within 140 by 275 that keeps its aspect ratio;
    // empty when there is no picture.
    QSize picture_size() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* create_picture();
    void fit_to_screen();
    void fit_height();

    QVBoxLayout* main_layout = nullptr;
    QImage picture;
    bool fitting = false;
};

} // namespace velmora

#endif
