package com.corvane.voralis.kelo;

/** Thrown by a service callback for a failure the service cannot recover from. */
public class FatalException extends KeloException {
    private static final long serialVersionUID = 1L;

    // The class name is the type, as for the C++ API's FatalException: a client of
    // any language reads it with the service's code and text.
    public FatalException(String message) {
        super(message, 0, "FatalException");
    }

    public FatalException(String message, int errorCode) {
        super(message, errorCode, "FatalException");
    }
}
