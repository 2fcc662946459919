#pragma once

#include <QObject>

namespace tavu {

// The program's two data modules. The look-up data sets they once held are opened by each module
// window on the program's connection, so here they carry nothing: created at start-up in their
// place in the order, they open no connection and do no work.
class TDataMod : public QObject {
    Q_OBJECT
public:
    explicit TDataMod(QObject* parent = nullptr) : QObject(parent) {
        setObjectName(QStringLiteral("DataMod"));
    }
};

class TDllDataMod : public QObject {
    Q_OBJECT
public:
    explicit TDllDataMod(QObject* parent = nullptr) : QObject(parent) {
        setObjectName(QStringLiteral("DllDataMod"));
    }
};

} // namespace tavu
