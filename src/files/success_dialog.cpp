// The dialog that thanks the user after a successful save: the support image (or a sign when it is
// missing), a bold line, a line with the donation link, and an OK button.
#include "success_dialog.h"

#include "base/build_settings.h"
#include "base/console.h"
#include "base/program_files.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr int DIALOG_WIDTH = 310;
constexpr int PICTURE_WIDTH = 140;
constexpr int PICTURE_HEIGHT = 275;

// The device pixel ratio the dialog is drawn at: its own window's once it has one, before that the
// window it opens over, else the application's.
qreal drawing_ratio(const QWidget& dialog)
{
    if (const QWindow* window = dialog.windowHandle())
        return window->devicePixelRatio();
    if (const QWidget* parent = dialog.parentWidget())
        return parent->window()->devicePixelRatioF();
    return dialog.devicePixelRatioF();
}

} // namespace

SuccessDialog::SuccessDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Success"));
    setFixedWidth(DIALOG_WIDTH);
    main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(10, 10, 10, 10);

    auto* content = new QHBoxLayout();
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    content->addWidget(create_picture(), 0, Qt::AlignTop);

    auto* text_column = new QVBoxLayout();
    text_column->setSpacing(5);
    title_label = new QLabel(QStringLiteral("File saved successfully!"), this);
    title_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // at a large font the bold line needs two lines beside the picture
    title_label->setWordWrap(true);
    text_column->addWidget(title_label);
    message_label = new QLabel(QStringLiteral("If you find this tool useful, consider <a href=\"%1\">buying me a "
                                              "coffee</a>. Your support helps keep this project alive and "
                                              "improving!")
                                   .arg(QStringLiteral(VELMORA_DONATION_URL)),
                               this);
    message_label->setTextFormat(Qt::RichText);
    message_label->setWordWrap(true);
    message_label->setOpenExternalLinks(true);
    text_column->addWidget(message_label);
    text_column->addStretch(1);
    content->addLayout(text_column, 1);
    main_layout->addLayout(content);

    auto* buttons = new QHBoxLayout();
    auto* ok_button = new QPushButton(QStringLiteral("OK"), this);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    buttons->addStretch(1);
    main_layout->addLayout(buttons);

    fit_to_screen();
}

QSize SuccessDialog::picture_size() const
{
    if (picture.isNull())
        return QSize();
    return picture.size().scaled(PICTURE_WIDTH, PICTURE_HEIGHT, Qt::KeepAspectRatio);
}

QLabel* SuccessDialog::create_picture()
{
    picture_label = new QLabel(this);
    // the picture keeps its own width; the texts take the rest of the row
    picture_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QString path = program_files_dir() + QStringLiteral("/resources/Tivorn.png");
    if (QFileInfo::exists(path)) {
        // an image that cannot be decoded leaves the label empty
        picture.load(path);
    } else {
        console_line(QStringLiteral("Warning: Icon file not found at ") + path);
        picture_label->setText(QStringLiteral("\u2139\ufe0f"));
    }
    return picture_label;
}

// Draws the picture for the screen's device pixel ratio from the full-size image (never by enlarging an
// already scaled one), then fits the height to the texts.
void SuccessDialog::fit_to_screen()
{
    if (!picture.isNull()) {
        const qreal ratio = drawing_ratio(*this);
        const QSize shown = picture_size();
        const QSize device(static_cast<int>(std::lround(shown.width() * ratio)),
                           static_cast<int>(std::lround(shown.height() * ratio)));
        QPixmap pixmap = QPixmap::fromImage(picture.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        picture_label->setPixmap(pixmap);
    }
    fit_height();
}

// The width is fixed, so the height follows the wrapped texts' real heights at that width (a layout's plain
// minimum size would take each label's height at its own preferred width).
void SuccessDialog::fit_height()
{
    // polishing applies the bold style sheet, which can itself report a font change
    if (main_layout == nullptr || fitting)
        return;
    fitting = true;
    ensurePolished();
    main_layout->invalidate();
    main_layout->activate();
    int height = main_layout->totalMinimumSize().height();
    if (main_layout->hasHeightForWidth())
        height = std::max(height, main_layout->totalHeightForWidth(DIALOG_WIDTH));
    setFixedHeight(height);
    fitting = false;
}

void SuccessDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // moved to a screen of another pixel ratio: draw the picture again for it
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &SuccessDialog::fit_to_screen, Qt::UniqueConnection);
    const QPixmap shown = picture_label->pixmap(Qt::ReturnByValue);
    if (!shown.isNull() && !qFuzzyCompare(shown.devicePixelRatioF(), drawing_ratio(*this)))
        fit_to_screen();
    else
        fit_height();
}

void SuccessDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // a new font or style changes what the wrapped texts need
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit_height();
}

} // namespace velmora
