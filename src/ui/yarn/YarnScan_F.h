#pragma once
// The yarn scanner: a picture of a real yarn from a scanner or a picture
// file, its centre row, length and thickness marked on it, the background
// filtered away, and the strip saved as a dyed yarn.
#include "ScanSource.h"
#include "StringTable.h"
#include "YarnScan.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QToolButton;
class TYarnScanView;

class TYarnScanForm : public QWidget {
    Q_OBJECT
public:
    explicit TYarnScanForm(QWidget* owner = nullptr);
    ~TYarnScanForm() override;

    void ResetScan();
    void sbScanClick();
    void sbSetupClick();
    // Opens a picture file in place of a scan; false when it cannot be read.
    bool OpenPicture(const QString& path);
    void sbZoomClick(bool in);
    void SetMeasureMode(int mode);
    // The pointer at a picture point.
    void ImageMouseDown(int x, int y);
    void ImageMouseMove(int x, int y);
    void rzbbtnUnitClick();
    void sbFilterViewClick(bool down);
    void sbSaveClick();
    void SaveYarnAs();
    bool ScanYarnSave(const QString& fileName);
    void YarnTableClosed();

    // The picture (RGB555) and its untouched copy.
    QImage Picture;
    ScanPicture ScanWorkCopy;
    int ZoomStep = 4;
    int ScanMeasureMode = 0;
    int ScanDisplayUnit = 0;
    int ScanLengthStarted = 0;
    int ScanCenterRow = 0;
    int MarkX1 = 0, MarkY1 = 0, MarkX2 = 0, MarkY2 = 0;
    int CropLeft = 0;
    int YarnWidth = 0;     // measured length in pixels
    int YarnThickness = 0; // measured thickness in pixels
    bool MarkShown = false;
    TScanSession Session;
    std::function<void()> OnLeaveMode;
    // Asks which of several scanners to use: the index chosen, -1 when
    // cancelled. Shows a list by default; tests replace it.
    std::function<int(const std::vector<TScanDevice>& devices, int current)> ChooseSource;

    TYarnScanView* Image = nullptr;
    QToolButton *sbScan = nullptr, *sbFile = nullptr, *sbSetup = nullptr, *sbSave = nullptr,
                *sbGrid = nullptr, *sbTable = nullptr, *sbFilterView = nullptr, *sbZoomIn = nullptr,
                *sbZoomOut = nullptr;
    QLabel *stPositionX = nullptr, *stPositionY = nullptr, *stCenter = nullptr, *stLength = nullptr,
           *stThick = nullptr, *ZoomText = nullptr, *lbValue = nullptr;
    std::array<QLabel*, 3> MeasureLabels{};
    QPushButton* rzbbtnUnit = nullptr;
    QSpinBox* spFilter = nullptr;
    QScrollBar *ScrollBarH = nullptr, *ScrollBarV = nullptr;

    // Shows the scroll bars the zoomed picture needs in the view, hides the others.
    void UpdateScrollBars();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void TakePicture(const QImage& image);
    void CopyToTemp();
    void ShowMeasureMode();
    void TakePreviewAway();
    TStringTable Texts;
};

// The zoomed picture with the live mark.
class TYarnScanView : public QWidget {
    Q_OBJECT
public:
    TYarnScanView(TYarnScanForm* form, QWidget* parent);
    QPoint PicturePoint(const QPoint& p) const;
    int PositionX = 0, PositionY = 0;
    bool Grid = true;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    TYarnScanForm* form_;
};

extern TYarnScanForm* YarnScanForm;
