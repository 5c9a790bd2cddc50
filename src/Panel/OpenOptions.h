#pragma once

#include <QUrl>
#include <vector>

// How an item can be opened: the default application, the others, whether opening launches an
// application item, and whether a file item can be shown in the file manager.
struct OpenOptions {
    QUrl primary;
    std::vector<QUrl> alternatives;
    bool launches = false;
    bool revealable = false;

    bool operator==(const OpenOptions&) const = default;
};
