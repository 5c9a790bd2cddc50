#include <QCoreApplication>
#include <cstdio>

#include "Util/ProcessArguments.h"

int main(int argc, char** argv)
{
    ProcessArguments::set(argc, argv);
    QCoreApplication app(argc, argv);
    std::printf("Tavrix: the application is not assembled yet.\n");
    return 0;
}
