package com.vantrel.android;

public final class AudioRecorder {
    private static AudioRecorderListener listener;

    public static void setListener(AudioRecorderListener given) {
        listener = given;
    }

    public static boolean start() {
        new Thread(() -> listener.onComplete(true, 0, "started")).start();
        return true;
    }

    public static boolean startRecorder() {
        return start();
    }

    public static String stop() {
        return "/sdcard/voice.amr";
    }

    public static void stopRecorder() {}
}
