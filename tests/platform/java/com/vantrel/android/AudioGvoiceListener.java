package com.vantrel.android;

public interface AudioGvoiceListener {
    void onRecorderCallback(String fileID, String str);
    void onPlayerCallback();
    void onErrorCallback(String ret, String msg);
    void onSpeechToTextCallback(String fileID, String text);
    void onInitCallback(boolean isSuccess, String msg);
}
