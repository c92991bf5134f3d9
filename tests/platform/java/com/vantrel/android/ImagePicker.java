package com.vantrel.android;

import java.io.File;

public final class ImagePicker {
    public static void pickFromCamera(int pickSize, int scaleSize, ImagePickListener listener) {
        new Thread(() -> listener.onPick(new File("camera", pickSize + "x" + scaleSize), null)).start();
    }
}
