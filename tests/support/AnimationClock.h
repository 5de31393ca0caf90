// Drives every Qt animation of the process by hand: while an AnimationClock
// lives, animation time moves only when advance() is called, so tests of
// animated widgets neither sleep nor depend on the machine's speed.
#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QVariantAnimation>
#include <algorithm>

class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock() {
        install();
        // One endless animation keeps the driver running, so animation time
        // never falls back to the wall clock between the animations under test.
        keepAlive_.setStartValue(0.0);
        keepAlive_.setEndValue(1.0);
        keepAlive_.setDuration(1000);
        keepAlive_.setLoopCount(-1);
        keepAlive_.start();
        flush();
    }
    ~AnimationClock() override {
        keepAlive_.stop();
        uninstall();
    }

    qint64 elapsed() const override { return now_; }

    // Moves time on by `ms` in frames of at most 16 ms. Before each frame the
    // queued work runs (animations started in between join then, their
    // handlers run), so an animation started between two calls runs from the
    // next frame on.
    void advance(int ms) {
        flush();
        while (ms > 0) {
            const int step = std::min(ms, 16);
            now_ += step;
            ms -= step;
            advanceAnimation();
            flush();
        }
    }

private:
    void advance() override {} // time moves only through advance(ms)

    // One pass of the event loop may leave posted calls for later when other
    // sources are ready; send them all.
    static void flush() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    qint64 now_ = 0;
    QVariantAnimation keepAlive_;
};
