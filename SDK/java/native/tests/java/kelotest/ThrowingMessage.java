package kelotest;

import com.corvane.voralis.kelo.KeloInputStream;
import com.corvane.voralis.kelo.KeloOutputStream;
import com.corvane.voralis.kelo.Message;

/** A message whose serialisation and deserialisation throw. */
public final class ThrowingMessage extends Message {
    @Override
    public void onSerialize(KeloOutputStream stream) {
        throw new IllegalStateException("bad message");
    }

    @Override
    public void onDeserialize(KeloInputStream stream) {
        throw new IllegalStateException("bad message");
    }
}
