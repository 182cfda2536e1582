#pragma once

#include <QMainWindow>

// The about window: the program's small logo. Instance() is the accessor of the one window.
class about final : public QMainWindow
{
    Q_OBJECT

public:
    explicit about(QWidget* parent = nullptr);

    // The open about window, built when there is none. The caller shows it.
    static about* Instance();
};
