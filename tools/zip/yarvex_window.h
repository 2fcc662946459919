#pragma once

#include <QMainWindow>

class QListWidget;
class QLineEdit;
class QRadioButton;
class QCheckBox;
class QPushButton;

namespace tavu::yarvex {

// The one window of the compression tool: files to process, compress or expand, an optional output
// folder, and a result line per file.
class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);

    // Appends files to the list "待处理文件", duplicates included.
    void addFiles(const QStringList& files);
    // "立即处理": every listed file in order, one result line each; a failing file never stops the run.
    void process();

    QListWidget* fileList() const { return m_files; }
    QListWidget* resultList() const { return m_results; }
    QRadioButton* compressChoice() const { return m_compress; }
    QRadioButton* expandChoice() const { return m_expand; }
    QLineEdit* folderBox() const { return m_folder; }
    QCheckBox* useFolderOption() const { return m_useFolder; }

private:
    void browse();
    void chooseFolder();

    QListWidget* m_files = nullptr;
    QListWidget* m_results = nullptr;
    QRadioButton* m_compress = nullptr;
    QRadioButton* m_expand = nullptr;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_useFolder = nullptr;
    QPushButton* m_run = nullptr;
};

} // namespace tavu::yarvex
