// The articulation table: the toolkit's table widget, with Backspace clearing the selected cells.
#ifndef VELMORA_TABLE_CUSTOM_TABLE_WIDGET_H
#define VELMORA_TABLE_CUSTOM_TABLE_WIDGET_H

#include <QTableWidget>

namespace velmora {

class CustomTableWidget : public QTableWidget {
    Q_OBJECT
public:
    // Cells the table makes itself (an editor writing into an empty cell) are TableItems.
    explicit CustomTableWidget(QWidget* parent = nullptr);
    CustomTableWidget(int rows, int columns, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace velmora

#endif
