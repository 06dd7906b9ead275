#include "GuardedApplication.h"

int main(int argc, char** argv)
{
    mv::GuardedApplication app(argc, argv);
    return 0;
}
