package com.vantrel.android;

public interface ImagePickListener {
    void onPick(Object pickedPath, Object scaledPath);
}
