package com.vantrel.android;

public final class AudioPlayer {
    private static AudioPlayerListener listener;

    public static void setListener(AudioPlayerListener given) {
        listener = given;
    }

    public static void play(String uri) {
        new Thread(() -> listener.onComplete()).start();
    }

    public static void stop() {}
}
