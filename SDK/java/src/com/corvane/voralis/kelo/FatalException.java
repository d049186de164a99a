package com.corvane.voralis.kelo;

/** Thrown by a service callback for a failure the service cannot recover from. */
public class FatalException extends KeloException {
    private static final long serialVersionUID = 1L;

    public FatalException(String message) {
        super(message);
    }

    public FatalException(String message, int errorCode) {
        super(message, errorCode);
    }
}
