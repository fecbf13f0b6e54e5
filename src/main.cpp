#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::puts("Pindrel: the windows are not built yet; this build contains the Git command layer.");
    return 0;
}
