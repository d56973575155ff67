// What the user sees is whole and sharp: the success dialog's texts at several fonts, its picture at the
// screen's pixel ratio, the drop-down lists of the table's editors, the buttons' tips and the window icon.
// Registered twice (scale 1 and QT_SCALE_FACTOR=2) and run by the real-window test under Xvfb; every case
// leaves a screenshot under <build>/test-artefacts named after the platform and the scale.
#include "app/application_icon.h"
#include "app/plist_editor.h"
#include "base/console.h"
#include "base/program_files.h"
#include "base/screen_scaling.h"
#include "files/success_dialog.h"
#include "table/custom_table_widget.h"
#include "table/midi_vocabulary.h"
#include "test_paths.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace velmora;

namespace {

// "offscreen_scale2", "xcb_scale1.5": what a screenshot was taken on.
QString screen_tag()
{
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QGuiApplication::platformName() + QStringLiteral("_scale") + QString::number(ratio);
}

QString artefact_path(const QString& name)
{
    QString dir = qEnvironmentVariable("VELMORA_ARTEFACT_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(VELMORA_BUILD_DIR "/test-artefacts");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QLatin1Char('_') + screen_tag() + QStringLiteral(".png");
}

void save_screenshot(const QPixmap& shot, const QString& name)
{
    const QString path = artefact_path(name);
    QVERIFY2(shot.save(path), qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
}

// A label needs its unbreakable words side by side and, when it wraps, the height of its lines at its width.
void verify_label_whole(const QLabel& label, const QRect& room)
{
    const QString name = label.text().left(24);
    const QSize needed = label.wordWrap() ? label.minimumSizeHint() : label.sizeHint();
    QVERIFY2(label.width() >= needed.width(),
             qPrintable(QStringLiteral("%1: %2 wide, needs %3").arg(name).arg(label.width()).arg(needed.width())));
    const int needed_height = label.wordWrap() ? label.heightForWidth(label.width()) : needed.height();
    QVERIFY2(label.height() >= needed_height,
             qPrintable(QStringLiteral("%1: %2 high, needs %3").arg(name).arg(label.height()).arg(needed_height)));
    QVERIFY2(room.contains(label.geometry()), qPrintable(name + QStringLiteral(": outside the dialog's margins")));
}

} // namespace

class TestShownWhole : public QObject {
    Q_OBJECT
public:
    // the editor's own main() asks for the screen's pixel ratio; the suite must see what the editor sees
    static void initMain() { velmora::use_screen_scale_factor(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void success_dialog_texts_whole_data();
    void success_dialog_texts_whole();
    void success_picture_at_screen_ratio();
    void drop_down_lists_whole_data();
    void drop_down_lists_whole();
    void buttons_say_what_they_do();
    void window_icon_never_enlarged();

private:
    QFont default_font;
    QStringList console;
    PlistEditor* editor = nullptr;
};

void TestShownWhole::initTestCase()
{
    set_program_files_dir(QStringLiteral(VELMORA_BUILD_DIR));
    default_font = QApplication::font();
    qInfo("platform %s, device pixel ratio %g, font %s", qPrintable(QGuiApplication::platformName()),
          QGuiApplication::primaryScreen()->devicePixelRatio(), qPrintable(default_font.toString()));
}

void TestShownWhole::init()
{
    console.clear();
    set_console_capture(&console);
}

void TestShownWhole::cleanup()
{
    QApplication::setFont(default_font);
    set_program_files_dir(QStringLiteral(VELMORA_BUILD_DIR));
    delete editor;
    editor = nullptr;
    set_console_capture(nullptr);
}

void TestShownWhole::success_dialog_texts_whole_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("picture");
    // 0 points: the platform's own font, untouched
    QTest::newRow("the platform's default font") << QString() << 0 << true;
    QTest::newRow("DejaVu Sans 9") << QStringLiteral("DejaVu Sans") << 9 << true;
    QTest::newRow("DejaVu Serif 11") << QStringLiteral("DejaVu Serif") << 11 << true;
    QTest::newRow("a larger font, DejaVu Sans 13") << QStringLiteral("DejaVu Sans") << 13 << true;
    QTest::newRow("no support image, the sign instead") << QString() << 0 << false;
}

// Fault: beside a 140-pixel picture the bold line was cut to "File saved successf", and the wrapped
// thank-you line could lose its last line when the dialog took its height from unwrapped sizes.
void TestShownWhole::success_dialog_texts_whole()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(bool, picture);
    QTemporaryDir empty;
    if (!picture)
        set_program_files_dir(empty.path());
    if (points > 0) {
        if (!QFontDatabase().families().contains(family))
            QSKIP(qPrintable(family + QStringLiteral(" is not installed (Debian package fonts-dejavu-core)")));
        QApplication::setFont(QFont(family, points));
    }
    SuccessDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // taken first, so a failing font leaves its picture behind
    QString name = QString::fromLatin1(QTest::currentDataTag()).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    save_screenshot(dialog.grab(), QStringLiteral("success_dialog_") + name);
    QCOMPARE(dialog.width(), 310);
    const QRect room = dialog.rect().adjusted(10, 10, -10, -10);
    for (const QLabel* label : {dialog.picture_label, dialog.title_label, dialog.message_label}) {
        verify_label_whole(*label, room);
        if (QTest::currentTestFailed())
            break;
    }
    const QPushButton* ok = dialog.findChild<QPushButton*>();
    QVERIFY(room.contains(ok->geometry()));
    QVERIFY(ok->geometry().top() >= dialog.message_label->geometry().bottom());
}

// Fault: the picture was scaled to 140 pixels and then blown up by the screen's pixel ratio.
void TestShownWhole::success_picture_at_screen_ratio()
{
    SuccessDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const qreal screen_ratio = dialog.windowHandle()->screen()->devicePixelRatio();
    const QPixmap picture = dialog.picture_label->pixmap(Qt::ReturnByValue);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.devicePixelRatioF(), screen_ratio);
    // the largest size within 140 by 275, drawn with one image pixel per device pixel
    const QSize shown = dialog.picture_size();
    QVERIFY(shown.width() <= 140 && shown.height() <= 275);
    QVERIFY(shown.width() == 140 || shown.height() == 275);
    QVERIFY(std::abs(picture.width() - shown.width() * screen_ratio) <= 1);
    QVERIFY(std::abs(picture.height() - shown.height() * screen_ratio) <= 1);
    // the source holds enough pixels to be scaled down at a ratio of 2
    const QImage source(program_files_dir() + QStringLiteral("/resources/Tivorn.png"));
    QVERIFY(source.width() >= 2 * shown.width());
    QVERIFY(dialog.picture_label->width() >= shown.width() && dialog.picture_label->height() >= shown.height());
}

void TestShownWhole::drop_down_lists_whole_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("longest");
    QTest::newRow("status list of Out Type") << 3 << QStringLiteral("Poly Aftertouch");
    QTest::newRow("status list of Switch Type") << 7 << QStringLiteral("Poly Aftertouch");
    QTest::newRow("mode list") << 9 << QStringLiteral("Permanent (Retrigger)");
    QTest::newRow("note list") << 4 << QStringLiteral("C#-1");
}

// Fault: the lists opened as narrow as the cell: "Poly A…rtouch", and "Perma…gger)" for two different modes.
void TestShownWhole::drop_down_lists_whole()
{
    QFETCH(int, column);
    QFETCH(QString, longest);
    editor = new PlistEditor();
    editor->add_row();
    // the mode column belongs to the advanced group
    editor->mode_button->click();
    // the list opens below its cell only where the screen has room for it: the offscreen screen is small, so
    // the window goes to its corner and the column to the table's left edge
    editor->move(editor->screen()->availableGeometry().topLeft());
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    CustomTableWidget* table = editor->table;
    const QModelIndex cell = table->model()->index(0, column);
    table->horizontalScrollBar()->setValue(table->horizontalHeader()->sectionPosition(column));
    table->edit(cell);
    auto* combo = table->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QVERIFY(combo->findText(longest) >= 0);
    QCOMPARE(combo->geometry(), table->visualRect(cell));

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const QFontMetrics metrics(list->font());
    const QStyleOptionViewItem option;
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex entry = list->model()->index(row, combo->modelColumn());
        const int needed = std::max(list->itemDelegate()->sizeHint(option, entry).width(),
                                    metrics.horizontalAdvance(combo->itemText(row)));
        QVERIFY2(list->viewport()->width() >= needed, qPrintable(QStringLiteral("\"%1\" needs %2, the list is %3 wide")
                                                                     .arg(combo->itemText(row))
                                                                     .arg(needed)
                                                                     .arg(list->viewport()->width())));
    }
    // the editor itself never grows out of its cell
    QCOMPARE(combo->geometry(), table->visualRect(cell));

    if (column == 9 || column == 3) {
        // the window with the open list drawn over it where it opened
        QPixmap shot = editor->grab();
        QPainter painter(&shot);
        QWidget* popup = list->window();
        painter.drawPixmap(editor->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        painter.end();
        save_screenshot(shot, column == 9 ? QStringLiteral("mode_list") : QStringLiteral("status_list"));
    }
    combo->hidePopup();
}

void TestShownWhole::buttons_say_what_they_do()
{
    editor = new PlistEditor();
    const QList<QPushButton*> buttons = editor->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 8);
    QSet<QString> tips;
    for (const QPushButton* button : buttons) {
        QVERIFY2(button->toolTip().size() > button->text().size(), qPrintable(button->text()));
        tips.insert(button->toolTip());
    }
    QCOMPARE(tips.size(), 8);
    QVERIFY(editor->add_row_button->toolTip().contains(QStringLiteral("128")));
    // the mode button's tip names the columns it shows, whichever way it points
    for (const QString& header : {QStringLiteral("Art CH"), QStringLiteral("Art Symbol")})
        QVERIFY(editor->mode_button->toolTip().contains(header));
}

// Fault: at a pixel ratio of 2 the 256 x 256 icon had no picture to draw it from and was blown up.
void TestShownWhole::window_icon_never_enlarged()
{
    const QIcon icon = application_icon();
    const QList<QSize> drawn = icon.availableSizes();
    QCOMPARE(drawn.size(), ICON_SIZES.size());
    const int largest = std::max_element(drawn.begin(), drawn.end(), [](const QSize& a, const QSize& b) {
                            return a.width() < b.width();
                        })->width();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            const int device = static_cast<int>(std::ceil(size * ratio));
            QVERIFY2(largest >= device, qPrintable(QStringLiteral("%1 at %2").arg(size).arg(ratio)));
            // each picture is really there, at the size it claims
            const QPixmap picture = icon.pixmap(QSize(device, device));
            QVERIFY(!picture.isNull());
        }
    }
    for (const QSize& size : drawn)
        QCOMPARE(QImage(QStringLiteral(":/icons/%1.png").arg(size.width())).size(), size);
}

QTEST_MAIN(TestShownWhole)
#include "test_shown_whole.moc"
