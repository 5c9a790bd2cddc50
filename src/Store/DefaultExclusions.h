#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The applications whose copies are never recorded unless the user says otherwise: the desktop's
// keyring and password applications and the common password managers, each with the name it gives
// itself and every desktop-file identity its windows carry here.
namespace DefaultExclusions {

struct Application {
    QString name;
    QStringList ids;
};

const std::vector<Application>& applications();
// Every identity of those applications, in order.
const QStringList& ids();
// The application that carries `id`, or null.
const Application* application(const QString& id);

} // namespace DefaultExclusions
