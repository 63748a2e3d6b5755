#pragma once
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "platform/MemoryStatus.h"
#include "ui/PictureBox.h"

namespace rorizu::ui {

// The About window: the product, its version, and the machine's memory as it was at start-up.
class TForm3 : public QWidget {
public:
    explicit TForm3(const MemoryStatus& memory);

    PictureBox* Image1;
    PictureBox* Image2;
    QWidget* Shape1;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QPushButton* BitBtn1;

    void BitBtn1Click() { hide(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills the two figures, once.
    void FormCreate(const MemoryStatus& memory);
};

}  // namespace rorizu::ui
