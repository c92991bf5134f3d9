package com.vantrel.android;

// Answers from threads of its own, as the voice SDK does. A file id "bad" fails to play.
public final class AudioGvoice {
    private static AudioGvoiceListener listener;
    private static volatile String lastInit = "";

    // For tests: the arguments of the last initGvoice.
    public static String lastInit() {
        return lastInit;
    }

    public static void setListener(AudioGvoiceListener given) {
        listener = given;
    }

    private static void later(Runnable report) {
        new Thread(report).start();
    }

    public static void initGvoice(String appID, String appKey, String openID, String serverInfo, int language) {
        lastInit = appID + "|" + appKey + "|" + openID + "|" + serverInfo + "|" + language;
        later(() -> listener.onInitCallback(true, appID + "|" + appKey + "|" + serverInfo + "|" + language));
    }

    public static void startRecorder() {}

    public static boolean startRecorder2() {
        return true;
    }

    public static void stopRecorder() {
        later(() -> listener.onRecorderCallback("file-1", "recorded"));
    }

    public static void startPlay(String fileID) {
        if (fileID.equals("bad")) {
            later(() -> listener.onErrorCallback("12", "cannot play " + fileID));
        } else {
            later(() -> listener.onPlayerCallback());
        }
    }

    public static void stopPlay() {}
}
