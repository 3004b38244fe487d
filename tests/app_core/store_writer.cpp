// Test helper: rewrites a settings file with a large play list in a loop until it is killed.
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    PlayList list;
    for (int i = 0; i < 200; ++i) {
        TrackInfo info;
        info.fileTime = "2026-12-10 03:14:54";
        info.videoDatas =
            std::vector<TrackSample>(180, TrackSample{"22.543209", "113.940010", 1, 2, 1024, 90, 45});
        info.maxSpeed = 45;
        list.push_back(PlayListEntry::fromTrackInfo(QString("file:///clip%1.mp4").arg(i), info));
    }
    {
        // The first version is made whole beside the file and renamed into place, so that every version the
        // test can find holds both the list and the generation.
        const QString first = path + ".first";
        SettingsStore staging(first);
        staging.setPlayList(list);
        staging.setValue("generation", 0.0);
        staging.flush();
        if (std::rename(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) != 0)
            return 1;
    }
    SettingsStore store(path);
    for (int generation = 0;; ++generation) {
        store.setValue("generation", double(generation));
        store.setPlayList(list);
    }
}
