// The dialog that thanks the user after a successful save: the support image (or a sign when it is
// missing), a bold line, a line with the donation link, and an OK button.
#include "success_dialog.h"

#include "base/build_settings.h"
#include "base/console.h"
#include "base/program_files.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

SuccessDialog::SuccessDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Success"));
    setFixedWidth(310);
    auto* main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(10, 10, 10, 10);

    auto* content = new QHBoxLayout();
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    content->addWidget(create_picture(), 0, Qt::AlignTop);

    auto* text_column = new QVBoxLayout();
    text_column->setSpacing(5);
    title_label = new QLabel(QStringLiteral("File saved successfully!"), this);
    title_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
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
    content->addLayout(text_column);
    main_layout->addLayout(content);

    auto* buttons = new QHBoxLayout();
    auto* ok_button = new QPushButton(QStringLiteral("OK"), this);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    buttons->addStretch(1);
    main_layout->addLayout(buttons);
}

QLabel* SuccessDialog::create_picture()
{
    picture_label = new QLabel(this);
    const QString path = program_files_dir() + QStringLiteral("/resources/Tivorn.png");
    if (QFileInfo::exists(path)) {
        // an image that cannot be decoded leaves the label empty
        const QPixmap image(path);
        if (!image.isNull())
            picture_label->setPixmap(image.scaled(140, 275, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        console_line(QStringLiteral("Warning: Icon file not found at ") + path);
        picture_label->setText(QStringLiteral("\u2139\ufe0f"));
    }
    return picture_label;
}

} // namespace velmora
