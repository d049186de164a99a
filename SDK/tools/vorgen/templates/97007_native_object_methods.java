
    //=============================================
    //.Native Object Serialization.
    //=============================================
    private void serializeObject(Serializable value, KeloOutputStream ostream) throws KeloException
    {
        try
        {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            ObjectOutput out = new ObjectOutputStream(bytes);
            out.writeObject(value);
            out.close();
            byte[] data = bytes.toByteArray();
            ostream.writeByteArray(data, 0, data.length);
        }
        catch (IOException e)
        {
            throw new FatalException("The object could not be serialized: " + e.getMessage());
        }
    }

    private Serializable deserializeObject(KeloInputStream istream) throws KeloException
    {
        try
        {
            ObjectInput in = new ObjectInputStream(new ByteArrayInputStream(istream.readByteArray()));
            Object value = in.readObject();
            in.close();
            return (Serializable) value;
        }
        catch (IOException e)
        {
            throw new FatalException("The object could not be deserialized: " + e.getMessage());
        }
        catch (ClassNotFoundException e)
        {
            throw new FatalException("The object could not be deserialized: " + e.getMessage());
        }
    }
